/*
 * Builds the quick-select menu as a plain tree of QuickMenuItem values from the aircraft's state
 * at the moment of opening, then mirrors that tree into Qt menus. build_quickselect_menu reads
 * app, its target index and the settings to pick one of two groups: ground entries (pushback,
 * engine, taxi) or flight entries (heading, speed, altitude, nearby targets, landings).
 * create_quickselectmenu builds the tree and fill turns it into QMenu actions, each holding a copy
 * of its item. A pick goes through run_quickselect_pick, which runs the item's action and then
 * submits its command lines in order. Entries carry idents and command strings rather than target
 * indexes.
 */
#include "efis/efis_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/interpreter.h"
#include "commands/navigation_commands.h"
#include "commands/settings_commands.h"
#include "core/efis_lines.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "navdata/targets.h"
#include "simlink/connection.h"

// Only the pushback entry's action flips this, and only its label reads it. The entry also submits
// "toggle pushback", so the two stay in step only while every toggle goes through that entry.
bool efis_pushback = false;

namespace {

// snprintf truncates anything past 64 bytes instead of overrunning. With %f a value prints with
// six decimals, e.g. ("run speed %f", 250) gives "run speed 250.000000".
std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Same for a string argument, with room for long idents in labels such as "Fly GPS autoland at
// %s"; longer output is truncated.
std::string fmt(const char* f, const char* s)
{
    char buf[300];
    std::snprintf(buf, sizeof buf, f, s);
    return buf;
}

// An entry with no action: a pick only submits its commands, and one with no commands does
// nothing.
QuickMenuItem item(std::string label, std::vector<std::string> commands = {})
{
    QuickMenuItem i;
    i.label = std::move(label);
    i.commands = std::move(commands);
    return i;
}

// Sets is_submenu so fill shows the entry as a submenu even when sub is empty, as "Taxi to runway
// ..." can be.
QuickMenuItem submenu(std::string label, std::vector<QuickMenuItem> sub)
{
    QuickMenuItem i;
    i.label = std::move(label);
    i.sub = std::move(sub);
    i.is_submenu = true;
    return i;
}

// fill only tests the separator flag, so the label and commands are ignored.
QuickMenuItem separator()
{
    QuickMenuItem i;
    i.separator = true;
    return i;
}

// Great-circle distance (m) from the aircraft to an entry, on the 6378000 m sphere.
double distance_to(const TARGET_INDEX& t)
{
    // Spherical law of cosines, with the positions passed straight to sin and cos as radians. No
    // longitude wrapping is needed because cos(dl) is periodic.
    const double p1 = app->latitude, p2 = t.lat, dl = t.lon - app->longitude;
    const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    // Rounding can push c slightly past 1 for nearly equal points, and acos would then return NaN.
    // The clamp turns that into 0 m.
    return std::acos(std::clamp(c, -1.0, 1.0)) * RADIUS_EARTH;
}

std::vector<QuickMenuItem> say_entries()
{
    std::vector<QuickMenuItem> v;
    QuickMenuItem nothing = item("Nothing");
    v.push_back(nothing);  // stops queued speech (the speech part's hook)
    // Each pair is a label and the word appended to "say ", e.g. {"Wind", "wind"} submits "say
    // wind".
    const char* says[][2] = {{"Status", "status"}, {"Realtime", "realtime"}, {"Simtime", "simtime"},
                             {"Altitude", "altitude"}, {"Airspeed", "airspeed"}, {"Climbrate", "climbrate"},
                             {"Heading", "heading"}, {"Magnetic Variation", "magnetic variation"},
                             {"Wind", "wind"}, {"Temperature", "temperature"}, {"Fuel", "fuel"}};
    for (auto& s : says) v.push_back(item(s[0], {std::string("say ") + s[1]}));
    const char* lists[][2] = {{"Preflight Checklist", "preflight"}, {"Startup Checklist", "startup"},
                              {"Before Taxi Checklist", "beforetaxi"}, {"Taxi Checklist", "taxi"},
                              {"Before Takeoff Checklist", "beforetakeoff"}, {"Takeoff Checklist", "takeoff"},
                              {"Climb Checklist", "climb"}, {"Cruise Checklist", "cruise"},
                              {"Descent Checklist", "descent"}, {"Approach Checklist", "approach"},
                              {"Landing Checklist", "landing"}, {"Taxi To Ramp Checklist", "taxiramp"},
                              {"Shutdown Checklist", "shutdown"}};
    for (auto& s : lists) v.push_back(item(s[0], {std::string("speakf ") + s[1]}));
    const char* crew[][2] = {{"Passengers Door Closure", "crew_doorclose"}, {"Passengers Boarding", "crew_boarding"},
                             {"Passengers Safety", "crew_safety"}, {"Passengers Descent", "crew_descent"},
                             {"Passengers Before Landing", "crew_prelanding"}, {"Passengers Landing", "crew_landing"}};
    // Crew entries submit two lines in order: "play sound signs", then "speakf crew_...".
    for (auto& s : crew) v.push_back(item(s[0], {"play sound signs", std::string("speakf ") + s[1]}));
    v.push_back(item("Pilot: Passenger Cruise Information", {"play sound signs", "say passengerscruiseupdate"}));
    return v;
}

// A target submenu: entries of the accepted types closer than max_m (negative: than their own
// reception range), nearest first, at most QUICKMENU_MAX_TARGETS.
template <class Accept, class Label>
QuickMenuItem target_menu(const char* title, Accept accept, double max_m, Label label)
{
    // Pairs of (distance, index), so std::sort orders by distance and breaks ties by the lower
    // index.
    std::vector<std::pair<double, int>> found;
    // A count outside 0..MAX_TARGETS is clamped. The loop starts at 1, so index 0 is never listed.
    const int count = std::clamp(app->targetcount, 0, MAX_TARGETS);
    for (int i = 1; i < count; ++i) {
        const TARGET_INDEX& t = app->targets[i];
        if (!accept(t.type)) continue;
        const double d = distance_to(t);
        // A negative max_m uses each entry's own range times 1000 as its limit, e.g. a range of 50
        // gives 50000 m.
        const double limit = max_m < 0 ? t.range * 1000.0 : max_m;
        // isfinite drops entries with bad coordinates. The test is strict, so an entry exactly at
        // the limit is left out.
        if (std::isfinite(d) && d < limit) found.emplace_back(d, i);
    }
    std::sort(found.begin(), found.end());
    QuickMenuItem menu = submenu(title, {});
    // E.g. 55 found: 40 are shown, then a disabled "... 15 more".
    const int shown = std::min<int>(found.size(), QUICKMENU_MAX_TARGETS);
    for (int k = 0; k < shown; ++k) {
        const TARGET_INDEX& t = app->targets[found[k].second];
        // Distances are in metres, and multiplying by NMILE gives the nm shown in the label.
        QuickMenuItem e = item(label(t, found[k].first * NMILE));
        // Carries the ident and type seen at the opening, whatever the index does meanwhile.
        const std::string ident = t.ident;
        // Runways (types 14 and 15) get an action that clears apaon and headingerror and releases
        // NAV and HDG before the select. They get no "headtarget". Every other type is selected
        // and then headed for.
        if (t.type == 14 || t.type == 15) {
            e.action = [] {
                app->apaon = 0;
                app->headingerror = 0;
                set_button(BTN_NAV, false);
                set_button(BTN_HDG, false);
            };
            e.commands = {"select " + ident};
        } else {
            e.commands = {"select " + ident, "headtarget"};
        }
        menu.sub.push_back(e);
    }
    // The overflow entry is disabled, so it can never be picked.
    if (static_cast<int>(found.size()) > shown) {
        QuickMenuItem more = item("... " + std::to_string(found.size() - shown) + " more");
        more.enabled = false;
        menu.sub.push_back(more);
    }
    return menu;
}

// The format must take ident, name and distance in that order, as every caller's does.
std::string named(const TARGET_INDEX& t, double nm, const char* f)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, f, t.ident, t.name, nm);
    return buf;
}

// Prints altitude as stored, speed divided by KNOTS and the distance in nm.
std::string traffic_label(const TARGET_INDEX& t, double nm)
{
    char buf[300];
    std::snprintf(buf, sizeof buf, "%s (%3.1f ft %3.1f knt %3.1f nm)", t.ident, t.alt, t.speed / KNOTS, nm);
    return buf;
}

// Four entries, with the kind lowercased into the command, e.g. four("autolanding", "ABC") gives
// "fly ultrashort autolanding ABC" through "fly straight autolanding ABC". The finals caller
// passes two spaces as the gap.
std::vector<QuickMenuItem> four(const char* what, const char* ident, const char* gap = " ")
{
    std::vector<QuickMenuItem> v;
    for (const char* k : {"Ultrashort", "Short", "Normal", "Straight"}) {
        std::string lower = k;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        v.push_back(item(k, {"fly " + lower + " " + what + gap + ident}));
    }
    return v;
}

}  // namespace

// Fixed order: Say, View mode, Range, a separator, then the ground or flight group. "Fly to
// nearest airport" and the optional home entry always come last.
std::vector<QuickMenuItem> build_quickselect_menu()
{
    std::vector<QuickMenuItem> m;
    m.push_back(submenu("Say", say_entries()));
    QuickMenuItem view = submenu("View mode", {});
    // The mode numbers do not follow the label order: Console is 2 and Flightplan 3.
    const std::pair<const char*, int> views[] = {{"Navigation", 0}, {"Inflight status", 1}, {"Flightplan", 3}, {"Console", 2}};
    for (auto [label, mode] : views) {
        QuickMenuItem e = item(label);
        // The init-capture copies the structured binding, which a C++17 lambda cannot capture
        // directly.
        e.action = [mode = mode] { efismode = mode; };
        view.sub.push_back(e);
    }
    m.push_back(view);
    QuickMenuItem range = submenu("Range", {});
    for (int r : {2, 10, 50, 100}) {
        QuickMenuItem e = item(std::to_string(r) + " miles");
        // Sets the range directly; no command is submitted.
        e.action = [r] { radardlg_range = r; };
        range.sub.push_back(e);
    }
    m.push_back(range);
    m.push_back(separator());
    if (app->onground) {
        // The label reflects efis_pushback as it was when the menu was built.
        QuickMenuItem push = item(efis_pushback ? "Stop pushback" : "Start pushback", {"toggle pushback"});
        push.action = [] { efis_pushback = !efis_pushback; };
        m.push_back(push);
        m.push_back(enginerunning ? item("Stop engine", {"engine stop"}) : item("Start engine", {"engine start"}));
        m.push_back(item("Remember airport as home", {"set home airport"}));
        // Runways of the nearest airport closer than 999 nm.
        QuickMenuItem taxi = submenu("Taxi to runway ...", {});
        int nearest = -1;
        // The search starts at 999 nm expressed in metres, so only airports nearer than that
        // count. The strict < keeps the first of equally near airports.
        double best = 999.0 / NMILE;
        const int count = std::clamp(app->targetcount, 0, MAX_TARGETS);
        for (int i = 1; i < count; ++i)
            if (app->targets[i].type == 13) {
                const double d = distance_to(app->targets[i]);
                if (d < best) best = d, nearest = i;
            }
        // nearest stays -1 when no airport is found. A runway is listed when its ident contains
        // the airport's ident anywhere, e.g. "ABC" matches "ABC09".
        if (nearest > 0)
            for (int i = 1; i < count; ++i) {
                const TARGET_INDEX& t = app->targets[i];
                if ((t.type == 14 || t.type == 15) && std::strstr(t.ident, app->targets[nearest].ident))
                    taxi.sub.push_back(item(t.ident, {std::string("taxi holdingpoint ") + t.ident}));
            }
        // Added even with no runways, as an empty submenu.
        m.push_back(taxi);
        m.push_back(item("Run takeoff", {"takeoff"}));
    } else {
        m.push_back(submenu("Fly direction", {item("North", {"head 360"}), item("East", {"head 90"}),
                                               item("South", {"head 180"}), item("West", {"head 270"})}));
        m.push_back(submenu("Fly speed", {item("Takeoff", {fmt("run speed %f", takeoff_speed), "maintain speed"}),
                                           item("Approach", {fmt("run speed %f", approach_entry_speed), "maintain speed"}),
                                           item("Cruising", {fmt("run speed %f", cruising_speed), "maintain speed"}),
                                           item("Minimum", {fmt("run speed %f", minimum_speed), "maintain speed"})}));
        QuickMenuItem alt = submenu("Fly altitude", {});
        const double alt_ft = app->altitude * METERS_TO_FEET;
        // The climb sign follows the current altitude: at 12000 ft, picking 10000 gives -1500; at
        // exactly 10000 ft it gives +1500.
        for (int a : {5000, 10000, 15000, 20000, 25000, 30000, 33000})
            alt.sub.push_back(item(std::to_string(a), {fmt("set alt %f", a), fmt("set climb %f", alt_ft > a ? -1500 : 1500),
                                                       "run apv"}));
        m.push_back(alt);
        // A negative limit makes target_menu use each entry's own reception range.
        const double range_m = -1;  // each entry's own reception range
        auto airports = [](int t) { return t == 13; };
        auto runways = [](int t) { return t == 14 || t == 15; };
        m.push_back(target_menu("Airports", airports, range_m,
                                [](const TARGET_INDEX& t, double nm) { return named(t, nm, "%s (%s, %3.1f nm)"); }));
        // A fixed 92600 m limit replaces each entry's own range.
        m.push_back(target_menu("Near airports", airports, 92600,
                                [](const TARGET_INDEX& t, double nm) { return named(t, nm, "%s (%s, %3.1f nm)"); }));
        m.push_back(target_menu("Near runways", runways, 92600,
                                [](const TARGET_INDEX& t, double nm) { return named(t, nm, "%s (%s, %3.1f nm)"); }));
        m.push_back(target_menu("VOR", [](int t) { return t == 5; }, range_m,
                                [](const TARGET_INDEX& t, double nm) { return named(t, nm, "%s (%s %3.1f nm)"); }));
        m.push_back(target_menu("NDB", [](int t) { return t == 9; }, range_m,
                                [](const TARGET_INDEX& t, double nm) { return named(t, nm, "%s (%s %3.1f nm)"); }));
        m.push_back(target_menu("Planes", [](int t) { return t == 1; }, range_m, traffic_label));
        m.push_back(target_menu("Helicopters", [](int t) { return t == 2; }, range_m, traffic_label));
        m.push_back(separator());
        // The speed uses the unit chosen for display: Mach when show_mach is set, knots when
        // show_knt is set, otherwise the raw IAS. "run speed" receives that number.
        const double speed = show_mach ? app->truespeed / MACH_TO_MS : show_knt ? app->ias / KNOTS : app->ias;
        // Hands the current heading, speed, altitude and climb rate back to the autopilot as
        // commands, ending with "run apv".
        m.push_back(item("Fly curr. ALT, SPD, HDG ...", {"head ch", fmt("run speed %f", speed), "maintain speed",
                                                          fmt("set alt %f", alt_ft), fmt("set climb %f", app->climbrate * FEETMIN),
                                                          "run apv"}));
        m.push_back(item("Fly left holding", {"fly left holding"}));
        m.push_back(item("Fly right holding", {"fly right holding"}));
        const int sel = app->selectedtarget;
        // A selection counts only within 1..count-1. Otherwise t is null and every entry that
        // needs a target is omitted.
        const bool have_sel = sel > 0 && sel < std::clamp(app->targetcount, 0, MAX_TARGETS);
        const TARGET_INDEX* t = have_sel ? &app->targets[sel] : nullptr;
        // With the HELI button engaged, hover and land entries replace the approach entries.
        if (!dlg_buttons[BTN_HELI].engaged) {
            if (t && (t->type == 13 || t->type == 14 || t->type == 15)) {
                const char* I = t->ident;
                m.push_back(submenu(fmt("Fly GPS autoland at %s", I), four("autolanding", I)));
                m.push_back(submenu(fmt("Fly touchandgo at %s", I), four("touchandgo", I)));
                // The ILS entry appears when has_ils finds the ident or the target is a type 14
                // runway.
                if (has_ils(I) || t->type == 14)
                    m.push_back(item(fmt("Fly ILS autolanding at %s", I), {std::string("fly normal ilslanding ") + I}));
                if (t->type == 14 || t->type == 15)
                    m.push_back(submenu(fmt("Take me to finals runway %s", I), four("finals", I, "  ")));
            }
        } else {
            m.push_back(item("Hover here ...", {"run hold"}));
            m.push_back(item("Land at cur. pos...", {"gear down", "run land"}));
            // Helicopters also accept type 4 targets for the land entry.
            if (t && (t->type == 13 || t->type == 4 || t->type == 14 || t->type == 15))
                m.push_back(item(fmt("Land at %s", t->ident), {"run target vectorland"}));
        }
    }
    m.push_back(item("Fly to nearest airport", {"select nearest airport", "headtarget"}));
    // The home entry appears only when homedefined is set.
    if (homedefined) m.push_back(item(fmt("Fly home (%s)", ICAO_home), {std::string("farselect ") + ICAO_home, "headtarget"}));
    return m;
}

// The action runs before the commands, so a state change it makes is in place when they are
// interpreted. Passing "%s" keeps a '%' inside a command from being read as a format.
void run_quickselect_pick(const QuickMenuItem& item)
{
    if (item.action) item.action();
    for (const std::string& c : item.commands) SubmitCommand("%s", c.c_str());
}

namespace {
// Recurses into submenus. addMenu gives each child QMenu to its parent, so all of them go away
// with the top menu.
void fill(QMenu* menu, const std::vector<QuickMenuItem>& items)
{
    for (const QuickMenuItem& i : items) {
        if (i.separator) {
            menu->addSeparator();
        } else if (i.is_submenu) {
            fill(menu->addMenu(QString::fromStdString(i.label)), i.sub);
        } else {
            QAction* a = menu->addAction(QString::fromStdString(i.label));
            a->setEnabled(i.enabled);
            // The lambda copies the item, because the vector from build_quickselect_menu is a
            // temporary destroyed once fill returns.
            QObject::connect(a, &QAction::triggered, [i] { run_quickselect_pick(i); });
        }
    }
}
}  // namespace

void create_quickselectmenu(QWidget* hwnd, int x, int y)
{
    // A null widget opens nothing.
    if (!hwnd) return;
    // The menu lives on the stack. exec blocks until the menu closes, so picks run while it is
    // still alive.
    QMenu menu(hwnd);
    fill(&menu, build_quickselect_menu());
    // x and y are client coordinates of hwnd and are mapped to screen coordinates for exec.
    menu.exec(hwnd->mapToGlobal(QPoint(x, y)));
}
