#pragma once
// The EFIS map renderer: one frame of the moving map or of a text page, composed off-screen in an
// SFML render texture from a few batched vertex arrays (fills, lines, sprites, glyphs per size).
//
// SFML aborts the process when a texture is created without an X display, so every graphics
// object is created only after efis_display_available() said yes. Without a display the surface
// never exists, every drawing call returns at once and the rest of the program runs on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "efis/efis_map.h"

namespace sf {
class Image;
}

// Colours: red in the low byte, then green, then blue (0x00BBGGRR); drawn opaque.
inline constexpr std::int32_t vorcolor = 15570276;
inline constexpr std::int32_t ndbcolor = 65280;
inline constexpr std::int32_t fixcolor = 13224397;
inline constexpr std::int32_t ilscolor = 17919;
inline constexpr std::int32_t arpcolor = 11846655;
inline constexpr std::int32_t shipcolor = 11823615;
inline constexpr std::int32_t helicolor = 15736979;
inline constexpr std::int32_t EFIS_COLOR_GREY = 13224397;  // 205, 201, 201
inline constexpr std::int32_t EFIS_COLOR_RED = 255;
inline constexpr std::int32_t EFIS_COLOR_YELLOW = 65535;
inline constexpr std::int32_t EFIS_COLOR_GREEN = 65280;
inline constexpr std::int32_t EFIS_COLOR_WHITE = 16777215;
inline constexpr std::int32_t EFIS_COLOR_ROUTE_BLUE = 15570276;  // 100, 149, 237
inline constexpr std::int32_t EFIS_COLOR_TRACK_GREY = 8421504;   // 128, 128, 128

// Page of each text mode (the console page uses efispage of the line buffer).
extern std::int32_t efis_statuspage;  // 0..2
inline constexpr int EFIS_STATUS_PAGES = 3;
extern std::int32_t efis_planpage;

// Pages for a number of lines, 15 a page, at least one.
int efis_page_count(int lines);

// True when an X display can be opened (checked once, the answer kept).
bool efis_display_available();
// Overrides the display check (tests of the panel logic without a display).
void efis_force_no_display(bool none);

// Creates or recreates the render texture at width x height px. Without a display: false, and the
// line "Error: Unable to create render texture ! " goes to the session log once per run.
// While a surface is being made (efis_start_surface) the size is kept for it instead.
bool efis_create_surface(int width, int height);
// The same, with the font and the aircraft symbol, made on a worker thread: an OpenGL start on a
// software rasteriser takes 0.1-0.2 s, which the first ticks need not wait for. The main thread
// takes the surface over when it is ready (efis_surface_ready) or when it waits for it (every
// other call here). Without a display: false and the line, as above.
bool efis_start_surface(int width, int height, const std::string& plane_path);
// A surface is being made on the worker thread and not taken over yet.
bool efis_surface_building();
// Never waits: takes over a surface made meanwhile; true when one exists now.
bool efis_surface_ready();
// Waits for a surface being made; true when one exists.
bool efis_surface_exists();
void efis_release_surface();
// Loads the font (Liberation Sans through fontconfig, else the best sans match) and the aircraft
// symbol; each failure is logged and the map draws without text or with a triangle.
bool efis_load_font();
bool efis_load_plane(const std::string& path);
bool efis_font_loaded();
bool efis_plane_loaded();

// Builds the next frame's vertex batches, pixel positions, plotted flags and plotted list without
// touching the GPU (text needs the font, so it is left out without a surface). Runs without a
// display; drawing is then all that efis_draw_frame adds.
bool efis_compose_frame();
// One frame now, whatever the pacing (screenshots, tests). False without a surface.
bool efis_draw_frame();
// Copies the last frame out; false without a surface.
bool efis_frame_image(sf::Image& out);
// The last frame's size in px; 0 x 0 without a surface.
void efis_frame_size(unsigned& width, unsigned& height);
// Copies the last frame straight into `dst` (RGBA bytes, top row first, `stride` bytes from row to
// row, a multiple of 4 and at least 4 x width), sized as efis_frame_size says; false without a
// surface or for another size.
bool efis_copy_frame_pixels(std::uint8_t* dst, unsigned width, unsigned height, std::size_t stride);
// The last frame saved by file extension (png, jpg, bmp, tga); false without a surface.
bool efis_save_frame(const std::string& path);

// The rows of one in-flight status page (0..2) as drawn: row number (y = row x 15z), label at
// x 10, value at x 100.
struct EfisStatusRow {
    int row;
    std::string label, value;
};
std::vector<EfisStatusRow> efis_status_rows(int page);

// Map labels that would overlap a label already placed stand mirrored about their point or are
// left out, the most important and nearest placed first (the symbols stay). Off: every label is
// drawn in its own place, overlapping or not. Either way no label of a place is cut by an edge of
// the picture: one that would be is mirrored or moved back inside, or, for a point beyond the
// edge, left out.
extern bool efis_declutter;
// Boxes (px) of the map labels the last frame drew, each one label with all its lines.
struct EfisLabelBox {
    float left, top, right, bottom;
    bool always = false;  // drawn whatever it overlaps (fixed texts, selected and queued targets)
};
const std::vector<EfisLabelBox>& efis_label_boxes();
// Whether the box lies wholly inside an area of width x height px; and the box moved along each
// axis by as much as it sticks out of it (one longer than the area keeps its left or top edge).
bool efis_label_inside(const EfisLabelBox& box, double width, double height);
EfisLabelBox efis_label_moved_inside(const EfisLabelBox& box, double width, double height);

// The own label and the scale of the last map frame composed (efis_corner_layout): all empty
// when the frame drew no map, the symbol and label empty when it drew no own aircraft, the label
// empty too without a font.
const EfisCornerLayout& efis_map_corner();

// Draw calls of the last frame (batched: a handful whatever the content).
int efis_last_draw_calls();

// What the last drawn frame plotted: the entries a click can hit, with what identifies them.
struct EfisPlotted {
    int index;
    std::uint32_t objectid;
    std::string ident;
    int x, y;  // px in the drawing area
};
const std::vector<EfisPlotted>& efis_plotted();

// Called after each paced frame (the panel copies the picture out); null: nothing.
extern void (*efis_on_frame)();

// Pacing on the real clock: after a frame drawn from `start` to `end` (copy-out included) the
// next is due at max(start + 95 ms, end + 4 x its duration): every tick while drawing is quick,
// never more than a fifth of the thread however slow OpenGL is. The 5 ms under the tick let
// ticks that jitter a little still draw. UpdateRadarDlg skips a tick before the due time without
// touching the picture or the plotted positions.
std::chrono::steady_clock::time_point efis_next_frame_due(std::chrono::steady_clock::time_point start,
                                                          std::chrono::steady_clock::time_point end);
// The clock the pacing reads (tests inject theirs; null: the real one). Resets the due time.
void efis_set_pacing_clock(std::chrono::steady_clock::time_point (*now)());
