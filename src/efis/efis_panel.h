#pragma once
// The "EFIS Panel": the map picture shown 1:1 at (30, 40) of the panel, its buttons and lists, and
// what the mouse does there. The picture is drawn off-screen (efis_render) and copied into a
// QImage after each frame, so one toolkit owns the window, the mouse and the screenshots.

#include <cstdint>

class QWidget;
class QImage;

// Panel geometry (px): client size, outer size, scales of the drawing area to the reference size.
extern int efiswidth, efisheight;      // 239 x 243 until sized
extern double exscale, eyscale;
inline constexpr int renderpanelx = 30, renderpanely = 40;

// Creates the panel (hEfisWindow) with its lists filled, and, when a display exists, the
// surface, font and aircraft symbol. Without a display the panel and its logic still exist and the
// map is never drawn. Saved sizes under 200 x 200 fall back to 300 x 310.
bool create_efis_panel(QWidget* owner);
void destroy_efis_panel();

// Lays out the drawing area and the controls for a client size of w x h px.
void size_EFIS(int w, int h);

// Copies the last drawn frame into `out` (RGBA, the drawing area's size); false without a surface.
bool efis_copy_frame_out(QImage& out);

// The picture last copied out of the renderer (null image before the first frame). A hidden
// panel's last frame is copied out here, when it is first asked for.
const QImage& efis_panel_image();

// Mouse handling in client coordinates; modifier flags as below. Each returns true when it acted.
enum EfisKeys : unsigned { EFIS_CTRL = 1, EFIS_SHIFT = 2, EFIS_ALT = 4 };
bool efis_left_button_down(int x, int y, unsigned keys);
bool efis_right_button_down(int x, int y, unsigned keys);
// Wheel turned by `notches` (positive: away from the user); acts only with Ctrl held.
bool efis_wheel(int notches, unsigned keys);

// The index entry the shown frame plotted under client point (x, y), found again in the present
// index by its ident and object id; -1 if none. Traffic first when `traffic_first`.
int efis_hit_entry(int x, int y, bool traffic_first);

// Controls, by caption, for the buttons' effects ("<", ">", "up", "down", "A+", "A-", "W+", "W-",
// "center") and the two lists (by their selected text).
void efis_button(const char* caption);
void efis_mode_selected(const char* text);
void efis_range_selected(const char* text);
