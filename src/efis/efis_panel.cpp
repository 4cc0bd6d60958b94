/*
 * Builds the EFIS window from Qt widgets and connects them to global map state. A child picture
 * widget paints a QImage that is copied out of the off-screen renderer, and buttons and two lists
 * call the free functions below by caption or item text. create_efis_panel makes the window, fixes
 * the initial map scale, installs copy_frame_out as the per-frame hook and starts the render
 * surface. Every resize goes through size_EFIS, which lays out the controls and remakes the render
 * texture. Mouse presses arrive in client coordinates and are resolved against the positions
 * plotted in the last frame. destroy_efis_panel removes the hook, releases the surface and drops
 * the image; frames drawn while the panel is hidden are copied only on demand.
 */
#include "efis/efis_panel.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>
#include <QWidget>

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "commands/interpreter.h"
#include "commands/settings_commands.h"
#include "core/alert.h"
#include "core/efis_lines.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "efis/efis_map.h"
#include "efis/efis_menu.h"
#include "efis/efis_render.h"
#include "efis/efis_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"

// The client size starts at the reference size, so the scales below start at 1.
int efiswidth = 239, efisheight = 243;
// Ratios of the drawing area to the 239 x 243 reference; the mouse zones (for example y < eyscale
// * 56 for the top band) are multiplied by them.
double exscale = 1.0, eyscale = 1.0;

namespace {

constexpr int REFERENCE_W = 239, REFERENCE_H = 243;  // the client size the mouse areas refer to
constexpr int MIN_SAVED_SIZE = 200;                   // smaller saved sizes are taken as unset

// The last frame copied out, read both by MapPicture and by efis_panel_image; its buffer is reused
// while the frame size stays the same.
QImage frame_image;
// A frame drawn while the panel was hidden and not copied out yet: nobody sees it until the
// picture is painted or asked for, so it is copied then (the render texture keeps the last frame).
bool frame_waiting = false;

// The flag is cleared before copying, so a failed copy is not retried until copy_frame_out sets
// the flag again for a newer frame.
void take_waiting_frame()
{
    if (!frame_waiting) return;
    frame_waiting = false;
    efis_copy_frame_out(frame_image);
}

// Goes through the command interpreter as a text command rather than playing the sound directly.
void click_sound()
{
    SubmitCommand("play sound switch_small");
}

// The picture, painted 1:1; it takes no mouse input, which the panel handles in its coordinates.
class MapPicture : public QWidget {
public:
    explicit MapPicture(QWidget* parent) : QWidget(parent)
    {
        // Clicks over the picture fall through to EfisPanel, which tests them in panel coordinates
        // against the drawing area's offset of (renderpanelx, renderpanely).
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt does not clear the background first, because paintEvent either fills the rect or
        // draws the frame.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A frame drawn while the panel was hidden is taken here, so the first paint after showing
        // the panel displays the newest frame.
        take_waiting_frame();
        QPainter p(this);
        // There is no frame before the first one is drawn or after destroy_efis_panel, so the area
        // is shown black.
        if (frame_image.isNull()) p.fillRect(rect(), Qt::black);
        else p.drawImage(0, 0, frame_image);
    }
};

// Maps Qt modifiers to EfisKeys bits; for example Ctrl+Shift gives EFIS_CTRL | EFIS_SHIFT = 3,
// which matches neither exact test in efis_left_button_down.
unsigned keys_of(Qt::KeyboardModifiers m)
{
    return (m & Qt::ControlModifier ? EFIS_CTRL : 0u) | (m & Qt::ShiftModifier ? EFIS_SHIFT : 0u) |
           (m & Qt::AltModifier ? EFIS_ALT : 0u);
}

class EfisPanel : public QWidget {
public:
    explicit EfisPanel(QWidget* owner) : QWidget(owner, Qt::Window)
    {
        setWindowTitle("EFIS Panel");
        picture = new MapPicture(this);
        // Each caption is used three times: as the object name, as the key in `buttons` and as the
        // string efis_button dispatches on. The lambda captures only the literal's pointer.
        auto button = [this](const char* caption, const char* tip) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(caption);
            if (addtooltips) b->setToolTip(tip);
            QObject::connect(b, &QPushButton::clicked, [caption] { efis_button(caption); });
            buttons[caption] = b;
            return b;
        };
        button("<", "EFIS to left");
        button(">", "EFIS to right");
        button("menu", "Quickselect menu");
        button("A+", "Font bigger");
        button("A-", "Font smaller");
        button("W+", "Center next waypoint");
        button("W-", "Center prev waypoint");
        button("center", "Center on plane");
        button("up", "EFIS up");
        button("down", "EFIS down");
        mode_label = new QLabel("Mode", this);
        range_label = new QLabel("Range", this);
        mode_list = new QComboBox(this);
        mode_list->setObjectName("mode list");
        mode_list->addItems({"Navigation - moving map", "Navigation - north orientated", "Flight Status", "Info",
                             "Flightplan"});
        range_list = new QComboBox(this);
        range_list->setObjectName("range list");
        range_list->addItems({"2", "5", "10", "30", "50", "100", "200"});
        // Index 2 shows "10". textActivated fires only on a user choice, so this does not call
        // efis_range_selected.
        range_list->setCurrentIndex(2);
        if (addtooltips) {
            mode_list->setToolTip("Select EFIS mode");
            range_list->setToolTip("Select EFIS range");
        }
        // The handlers match the exact item text, so renaming an item here means changing the
        // strings in efis_mode_selected too.
        QObject::connect(mode_list, &QComboBox::textActivated,
                         [](const QString& t) { efis_mode_selected(t.toUtf8().constData()); });
        QObject::connect(range_list, &QComboBox::textActivated,
                         [](const QString& t) { efis_range_selected(t.toUtf8().constData()); });
        // The route buttons stay disabled until efis_enable_route_buttons is called.
        buttons["center"]->setEnabled(false);
        buttons["W+"]->setEnabled(false);
        buttons["W-"]->setEnabled(false);
    }

    QWidget* picture;
    std::map<std::string, QPushButton*> buttons;
    QLabel *mode_label, *range_label;
    QComboBox *mode_list, *range_list;

protected:
    void resizeEvent(QResizeEvent*) override { size_EFIS(width(), height()); }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The position is truncated to whole pixels in client coordinates.
        const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
        if (e->button() == Qt::LeftButton) efis_left_button_down(x, y, keys_of(e->modifiers()));
        else if (e->button() == Qt::RightButton) efis_right_button_down(x, y, keys_of(e->modifiers()));
        // The panel repaints after any press, including a button that is neither left nor right.
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::RightButton) return;
        const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
        // The quick-select menu opens on right-button release with Ctrl held or in the top band
        // (above 56 px at scale 1), and only while the autopilot is engaged.
        // efis_right_button_down ignores Ctrl presses, so Ctrl+right only opens the menu.
        if (((e->modifiers() & Qt::ControlModifier) || y < eyscale * 56) && dlg_buttons[BTN_AP].engaged) {
            click_sound();
            create_quickselectmenu(this, x, y);
        }
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // angleDelta is in eighths of a degree, 120 per standard notch. Integer division drops
        // partial deltas: 60 from a fine-grained wheel gives 0 and does nothing.
        const int notches = e->angleDelta().y() / 120;
        if (notches) efis_wheel(notches, keys_of(e->modifiers()));
    }
    // destroy_efis_panel deletes the widget with deleteLater, so deleting from inside its own
    // close handler stays valid.
    void closeEvent(QCloseEvent*) override { destroy_efis_panel(); }
};

// The single panel instance; null while no panel exists. hEfisWindow mirrors it.
EfisPanel* panel = nullptr;

// Copies the frame just drawn into the picture and repaints it. A hidden panel (a headless run)
// copies it only when it is asked for: the copy waits for the software rasteriser to finish the
// frame, 0.5-5 ms each time on the main thread.
void copy_frame_out()
{
    if (panel && !panel->isVisible()) {
        frame_waiting = true;
        return;
    }
    frame_waiting = false;
    // With no frame size the picture keeps its previous image and is not repainted.
    if (!efis_copy_frame_out(frame_image)) return;
    if (panel) panel->picture->update();
}

std::string plane_symbol_path()
{
    // The working directory is tried first; the compile-time data directory is the fallback.
    const std::filesystem::path local = "images/plane.gif";
    if (std::filesystem::exists(local)) return local.string();
#ifdef SKYVANE_DATA_DIR
    return SKYVANE_DATA_DIR "/../images/plane.gif";
#else
    return local.string();
#endif
}

// The drawing area of a panel w x h px; empty when the panel leaves none (one pixel or less).
QSize drawing_area(int w, int h)
{
    // Example: a 300 x 310 panel leaves a 225 x 250 area; a 70 px wide panel leaves none.
    const int area_w = w - 75, area_h = h - 60;  // what size_EFIS leaves of the panel
    return area_w > 1 && area_h > 1 ? QSize(area_w, area_h) : QSize();
}

}  // namespace

bool efis_copy_frame_out(QImage& out)
{
    unsigned w = 0, h = 0;
    efis_frame_size(w, h);
    if (w == 0 || h == 0) return false;
    // The picture's buffer is kept from frame to frame while the size stays; the frame is read
    // straight into it.
    if (out.width() != static_cast<int>(w) || out.height() != static_cast<int>(h) || out.format() != QImage::Format_RGBA8888)
        out = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
    return efis_copy_frame_pixels(out.bits(), w, h, static_cast<std::size_t>(out.bytesPerLine()));
}

const QImage& efis_panel_image()
{
    take_waiting_frame();
    return frame_image;
}

bool create_efis_panel(QWidget* owner)
{
    // A second call leaves the existing panel as it is.
    if (hEfisWindow) return true;
    if (efisfullwidth < MIN_SAVED_SIZE || efisfullheight < MIN_SAVED_SIZE) {
        efisfullwidth = 300;
        efisfullheight = 310;
    }
    panel = new EfisPanel(owner);
    hEfisWindow = panel;
    // The drawing area's size when created fixes the map scale.
    initialWidth = efisfullwidth * 215.0 / 261.0;
    initialHeight = efisfullheight * 150.0 / 198.0;
    // UpdateRadarDlg calls this hook after each drawn frame.
    efis_on_frame = copy_frame_out;
    // The welcome box on the map until the pilot has switched the autopilot on.
    std::snprintf(alerttitle, sizeof alerttitle, "Welcome to Skyvane V%1.2f", version);
    std::snprintf(alertline1, sizeof alertline1, "Switch me on, please. ");
    std::snprintf(alertline2, sizeof alertline2, "(AP button on the AP panel)");
    std::snprintf(alertline3, sizeof alertline3, "Happy landings. ");
    // draw_alert shows the box while alertmode is set.
    alertmode = true;
    alerttime = simtime;
    alertduration = 10.0;
    panel->move(efxpos, efypos);
    panel->resize(efisfullwidth, efisfullheight);
    if (maketopmost) panel->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Called explicitly, so the layout and renderpanel sizes are set before the surface starts,
    // without depending on resize events of a window not yet shown.
    size_EFIS(panel->width(), panel->height());
    // The surface at the drawing area's size (the initial size when the panel leaves none), with
    // the font and the aircraft symbol, made while the first ticks run.
    const QSize area = drawing_area(panel->width(), panel->height());
    if (area.isEmpty())
        efis_start_surface(static_cast<int>(initialWidth), static_cast<int>(initialHeight), plane_symbol_path());
    else
        efis_start_surface(area.width(), area.height(), plane_symbol_path());
    panel->show();
    return true;
}

void destroy_efis_panel()
{
    if (!panel) return;
    // The hook is cleared first, so no later frame tries to update a panel that is being deleted.
    efis_on_frame = nullptr;
    hEfisWindow = nullptr;
    EfisPanel* p = panel;
    panel = nullptr;
    // The widget is deleted later because this can run inside the panel's own closeEvent.
    p->deleteLater();
    efis_release_surface();
    // efis_panel_image returns a null image from here on.
    frame_image = QImage();
    frame_waiting = false;
}

void size_EFIS(int w, int h)
{
    efiswidth = w;
    efisheight = h;
    // The raw, possibly negative, sizes are kept for the picture geometry below, which clamps them
    // to 1.
    const int area_w = w - 75, area_h = h - 60;
    const QSize area = drawing_area(w, h);
    // Never waits for a surface still being made: it takes the new size when it is taken over.
    if (!area.isEmpty() && (efis_surface_building() || efis_surface_exists())) {
        take_waiting_frame();  // before the new render texture replaces it
        // On failure the error is only logged; the renderpanel sizes are still updated below.
        if (!efis_create_surface(area_w, area_h)) add_dbgfile("Error during EFIS resize: Unable to recreate render texture ! ");
    }
    // An empty area keeps the previous renderpanel sizes, so the scales and mouse zones stay
    // usable.
    if (!area.isEmpty()) {
        renderpanelwidth = area_w;
        renderpanelheight = area_h;
    }
    exscale = renderpanelwidth / REFERENCE_W;
    eyscale = renderpanelheight / REFERENCE_H;
    if (!panel) return;
    panel->picture->setGeometry(renderpanelx, renderpanely, std::max(area_w, 1), std::max(area_h, 1));
    auto at = [](double v) { return static_cast<int>(v); };
    auto& b = panel->buttons;
    // Horizontal positions scale with width over 261. Example: w = 300 puts "<" at 11, ">" at 34,
    // menu at 68, the mode list at 126 and the range list at 229.
    b["<"]->setGeometry(at(w * 10.0 / 261), 10, 25, 25);
    b[">"]->setGeometry(at(w * 30.0 / 261), 10, 25, 25);
    b["menu"]->setGeometry(at(w * 60.0 / 261), 12, 40, 20);
    panel->mode_label->setGeometry(at(w * 110.0 / 261), 1, 80, 12);
    panel->mode_list->setGeometry(at(w * 110.0 / 261), 15, 120, 20);
    panel->range_label->setGeometry(at(w * 200.0 / 261), 1, 80, 12);
    panel->range_list->setGeometry(at(w * 200.0 / 261), 15, 40, 20);
    const char* side[4] = {"A+", "A-", "W+", "W-"};
    // Example: h = 310 puts A+, A-, W+ and W- at y 62, 93, 125 and 156, and center, up and down at
    // 187, 219 and 250.
    for (int k = 0; k < 4; ++k) b[side[k]]->setGeometry(w - 35, at(h * (40.0 + 20 * k) / 198), 25, 25);
    b["center"]->setGeometry(w - 40, at(h * 120.0 / 198), 35, 25);
    b["up"]->setGeometry(w - 40, at(h * 140.0 / 198), 35, 25);
    b["down"]->setGeometry(w - 40, at(h * 160.0 / 198), 35, 20);
    panel->update();
}

void efis_button(const char* caption)
{
    const std::string c = caption;
    if (c == "center") {
        // draw_map draws the own aircraft while centermode is 1; the user pan offsets are reset as
        // well.
        centermode = 1;
        useroffsx = useroffsy = 0;
    } else if (c == "W+") {
        centermode = 2;
        // Clamped to the last shown route point, or 0 with none. Example: 4 points shown and
        // waypoint 3 stays at 3.
        waypointtocenter = std::clamp(waypointtocenter + 1, 0, std::max(app->routepointsshown - 1, 0));
    } else if (c == "W-") {
        centermode = 2;
        waypointtocenter = std::max(waypointtocenter - 1, 0);
    } else if (c == "<" || c == ">" || c == "up" || c == "down") {
        // Both offsets stay in 1..3; setup_view maps 1, 2 and 3 to one edge, the middle and the
        // other edge.
        if (c == "<") efislatoffset = std::max(efislatoffset - 1, 1);
        if (c == ">") efislatoffset = std::min(efislatoffset + 1, 3);
        if (c == "up") efisantoffset = std::min(efisantoffset + 1, 3);
        if (c == "down") efisantoffset = std::max(efisantoffset - 1, 1);
        click_sound();
    } else if (c == "A+" || c == "A-") {
        userzoom = efis_clamped_zoom(userzoom + (c == "A+" ? 1 : -1));
        click_sound();
    } else if (c == "menu") {
        // Without the autopilot engaged the button does nothing, not even the click.
        if (!dlg_buttons[BTN_AP].engaged) return;
        click_sound();
        // The menu opens under the menu button: 60/261 of the width and 8/198 of the height.
        create_quickselectmenu(panel, static_cast<int>(efiswidth * 60.0 / 261), static_cast<int>(efisheight * 8.0 / 198));
    }
}

void efis_enable_route_buttons()
{
    if (!panel) return;
    for (const char* b : {"center", "W+", "W-"}) panel->buttons[b]->setEnabled(true);
}

void efis_mode_selected(const char* text)
{
    click_sound();
    const std::string t = text;
    const bool moving = t == "Navigation - moving map", north = t == "Navigation - north orientated";
    if (moving || north) {
        efismode = 0;
        // mapmode 1 is heading-up (moving map) and 0 is north-up.
        mapmode = moving ? 1 : 0;
        if (panel) {
            // The offset buttons matter only in the moving map, where setup_view uses them;
            // "center" is enabled only north-up.
            for (const char* b : {"<", ">", "up", "down"}) panel->buttons[b]->setEnabled(moving);
            panel->buttons["center"]->setEnabled(north);
        }
    } else if (t == "Flight Status") {
        efismode = 1;
    } else if (t == "Flightplan") {
        efismode = 3;
    } else if (t == "Info") {
        efismode = 2;
    }
    // Offsets reset on every selection, including text that matches no mode.
    useroffsx = useroffsy = 0;
}

void efis_range_selected(const char* text)
{
    click_sound();
    // Longer values are tried first, so "100" is not taken for the "10" it contains.
    for (const char* r : {"200", "100", "50", "30", "10", "5", "2"}) {
        if (std::strstr(text, r)) {
            radardlg_range = std::atof(r);
            return;
        }
    }
}

bool efis_wheel(int notches, unsigned keys)
{
    // Example with Ctrl at range 10: two notches give 12; with Ctrl+Shift they give 10.2. The
    // inner clamp first brings an out-of-range start value back into range.
    if (!(keys & EFIS_CTRL) || notches == 0) return false;
    const double step = (keys & EFIS_SHIFT) ? 0.1 : 1.0;
    radardlg_range = efis_clamped_range(efis_clamped_range(radardlg_range) + notches * step);
    return true;
}

int efis_hit_entry(int x, int y, bool traffic_first)
{
    const auto& shown = efis_plotted();
    auto hit = [&](const EfisPlotted& p) {
        // The plotted point is in picture coordinates; adding the picture's offset (30, 40) gives
        // a box of ±10 px around it in client coordinates. A point plotted at (100, 80) accepts
        // clicks at 121..139 x 111..129.
        return p.x + 20 < x && x < p.x + 40 && p.y + 30 < y && y < p.y + 50;
    };
    const EfisPlotted* found = nullptr;
    if (traffic_first)
        for (const EfisPlotted& p : shown)
            if (p.index >= tv_index_begin && hit(p)) {
                found = &p;
                break;
            }
    if (!found)
        for (const EfisPlotted& p : shown)
            if (hit(p)) {
                found = &p;
                break;
            }
    if (!found) return -1;
    // The index may have been rebuilt since that frame: find the same object again.
    const int count = std::clamp(app->targetcount, 0, MAX_TARGETS);
    auto same = [&](int i) {
        const TARGET_INDEX& t = app->targets[i];
        return t.objectid == found->objectid && found->ident == t.ident;
    };
    // Fast path: the entry still sits at its old index. Otherwise the search starts at 1, so index
    // 0 is never found this way.
    if (found->index < count && same(found->index)) return found->index;
    for (int i = 1; i < count; ++i)
        if (same(i)) return i;
    return -1;
}

namespace {
bool in_drawing_area(int x, int y)
{
    // The inequalities are strict, so clicks on the border of the area are outside.
    return renderpanelx < x && x < renderpanelwidth + renderpanelx && renderpanely < y && y < renderpanelheight + renderpanely;
}

std::int32_t& text_page()
{
    // Each text mode keeps its own page counter; mode 2 uses efispage.
    return efismode == 1 ? efis_statuspage : efismode == 3 ? efis_planpage : efispage;
}

int text_lines()
{
    return efismode == 1 ? EFIS_STATUS_PAGES * EFIS_LINES_PER_PAGE : efismode == 3 ? app->fplinecount : efiscurrline;
}
}  // namespace

bool efis_left_button_down(int x, int y, unsigned keys)
{
    if (!in_drawing_area(x, y)) return false;
    // In the text modes a click below the middle goes to the next page and one above goes back. At
    // scale 1 the middle is 56 + 83 = 139; a click exactly there does nothing but still counts as
    // handled.
    if (efismode != 0) {
        const int top = static_cast<int>(eyscale * 56), bottom = static_cast<int>(eyscale * 223);
        const int mid = top + (bottom - top) / 2;
        std::int32_t& page = text_page();
        if (y > mid && page + 1 < efis_page_count(text_lines())) ++page;
        else if (y < mid && page > 0) --page;
        return true;
    }
    // Only Ctrl alone toggles the fixes and only Shift alone toggles the airports.
    if (keys == EFIS_CTRL) {
        showfix = !showfix;
        return true;
    }
    if (keys == EFIS_SHIFT) {
        showicao = !showicao;
        return true;
    }
    // Any other click ends target tracking, even on an empty spot.
    if (trackingtarget) tracking_off();
    const int i = efis_hit_entry(x, y, true);
    if (i <= 0) return true;
    const TARGET_INDEX& t = app->targets[i];
    // A type 5 entry tunes NAV1 and a type 9 entry tunes the ADF, both to the entry's frequency.
    if (t.type == 5) app->set_nav1freq(t.freq);
    if (t.type == 9) app->set_adffreq(t.freq);
    tgtlocklost = false;
    app->selectedtarget = app->currenttarget = i;
    std::snprintf(oldtargetstr, sizeof oldtargetstr, "%s", t.ident);
    // Selecting a target clears all three queue slots.
    app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    return true;
}

bool efis_right_button_down(int x, int y, unsigned keys)
{
    // Ctrl+right is left to the release handler, which opens the menu.
    if (keys & EFIS_CTRL) return false;
    const int top = static_cast<int>(eyscale * 56), bottom = static_cast<int>(eyscale * 223);
    // The zone is 17..218 x 56..223 at scale 1, in client coordinates.
    if (!(exscale * 17 < x && x < exscale * 218 && top < y && y < bottom)) return false;
    if (efismode == 2) {
        // In Info mode only Alt+right acts, and it returns to the map.
        if (keys & EFIS_ALT) efismode = 0;
        return (keys & EFIS_ALT) != 0;
    }
    if (efismode != 0) return false;
    if (keys & EFIS_ALT) {
        efismode = 2;
        return true;
    }
    const int i = efis_hit_entry(x, y, false);
    if (i <= 0) return false;
    // The target goes into the first empty queue slot; with all three taken nothing changes and
    // false is returned.
    std::int32_t* queue_slot[3] = {&app->nexttarget, &app->nexttarget2, &app->nexttarget3};
    char* names[3] = {oldtargetstr3, oldtargetstr4, oldtargetstr5};
    for (int k = 0; k < 3; ++k) {
        if (*queue_slot[k] == 0) {
            *queue_slot[k] = i;
            std::snprintf(names[k], 256, "%s", app->targets[i].ident);
            return true;
        }
    }
    return false;
}
