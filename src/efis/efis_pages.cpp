// The text pages of the EFIS: console, flight plan and the three status pages, 15 lines a page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/efis_lines.h"
#include "core/flight_record.h"
#include "core/panel_state.h"
#include "efis/efis_map.h"
#include "efis/efis_render.h"
#include "efis/efis_render_internal.h"
#include "efis/efis_text.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/track.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"
#include "simlink/traffic.h"

using namespace efis_internal;

// Selects which status page is drawn. draw_status_page clamps it each frame, so any value written
// here is safe to store.
std::int32_t efis_statuspage = 0;
// Recomputed from app->fpline on every draw, so any other write to it is overwritten on the next
// frame.
std::int32_t efis_planpage = 0;

int efis_page_count(int lines)
{
    // Ceiling division with a floor of one page: with 15 lines a page, 0 lines give 1 page, 15
    // give 1 and 16 give 2.
    return std::max(1, (lines + EFIS_LINES_PER_PAGE - 1) / EFIS_LINES_PER_PAGE);
}

std::vector<EfisStatusRow> efis_status_rows(int page)
{
    // Empty without app. Any page number is clamped, so callers may pass out-of-range values.
    if (!app) return {};
    return status_rows(std::clamp(page, 0, EFIS_STATUS_PAGES - 1));
}

namespace {

// Leading spaces push the marker toward the right side of the page.
constexpr const char* CONTINUED = "                                       .... continued";

void page_header(const char* title_fmt, int page, int pages)
{
    const double S = 11 * zoom_factor();
    // The page is shown one-based: page 0 of 3 prints "1/3".
    plot_txt(efis_format(title_fmt, page + 1, pages).c_str(), 10, 0, f(S), EFIS_COLOR_GREY);
}

}  // namespace

void efis_internal::draw_console_page()
{
    // S is the text size and R the row height, both scaled by the zoom.
    const double z = zoom_factor(), S = 11 * z, R = 15 * z;
    const int lines = std::clamp(efiscurrline, 0, EFIS_LINE_COUNT);
    const int pages = efis_page_count(lines);
    // Written back clamped, so after lines shrink a page past the end snaps to the last page.
    efispage = std::clamp(efispage, 0, pages - 1);
    page_header("Console window                     .... page %i/%i", efispage, pages);
    // Each line's own size is scaled by the panel height over 243.
    const double eyscale = renderpanelheight / 243.0;
    for (int k = 0; k < EFIS_LINES_PER_PAGE; ++k) {
        const int n = efispage * EFIS_LINES_PER_PAGE + k;
        if (n >= EFIS_LINE_COUNT) break;
        const EFIS_LINE& l = efislines[n];
        if (!l.text[0]) continue;
        // Row k is drawn at (k+1)*R, below the header. An empty text leaves its row blank rather
        // than moving later lines up.
        plot_txt(l.text, 10, f((k + 1) * R), f(l.size * eyscale), l.color);
    }
    // The "continued" marker goes in row 16, after the fifteen rows, when lines remain.
    if (lines > (efispage + 1) * EFIS_LINES_PER_PAGE) plot_txt(CONTINUED, 10, f(16 * R), f(S), EFIS_COLOR_GREY);
}

void efis_internal::draw_plan_page()
{
    const double z = zoom_factor(), S = 11 * z, R = 15 * z;
    const int lines = std::clamp(app->fplinecount, 0, MAX_FPLINES);
    const int pages = efis_page_count(lines);
    efis_planpage = std::clamp(app->fpline / EFIS_LINES_PER_PAGE, 0, pages - 1);
    page_header("Flightplan window                 .... page %i/%i", efis_planpage, pages);
    for (int k = 0; k < EFIS_LINES_PER_PAGE; ++k) {
        const int n = efis_planpage * EFIS_LINES_PER_PAGE + k;
        if (n >= lines) break;
        // The current plan line is drawn in red, all others grey.
        plot_txt(app->fplines[n].text, 10, f((k + 1) * R), f(S), n == app->fpline ? EFIS_COLOR_RED : EFIS_COLOR_GREY);
    }
    if (lines > (efis_planpage + 1) * EFIS_LINES_PER_PAGE) plot_txt(CONTINUED, 10, f(16 * R), f(S), EFIS_COLOR_GREY);
}

namespace {

using StatusRows = std::vector<EfisStatusRow>;

// Rows are drawn at their own row numbers, so the order they are added in does not matter.
void status_row(StatusRows& out, int n, const char* label, const std::string& value)
{
    out.push_back({n, label, value});
}

std::string tm_text(const std::tm& t, const char* suffix)
{
    // Prints day.month.year followed by hh:mm:ss and the suffix.
    return efis_format("%02i.%02i.%04i %02i:%02i:%02i %s", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                       t.tm_min, t.tm_sec, suffix);
}

// The traffic record behind a selected AI target: the same object when the index knows its id,
// else the first record with its ATC id. Records are those of the last traffic refresh.
const OtherPlaneStruct* traffic_record(const TARGET_INDEX& t)
{
    const bool plane = t.type == 1;
    // Type 1 searches planes (ac); every other type searches hel.
    const OtherPlaneStruct* records = plane ? ac : hel;
    const int n = std::clamp(plane ? plane_index : heli_index, 0, MAX_TRAFFIC);
    // An objectid of 0 means no id is known, so only the ATC id comparison is used.
    if (t.objectid != 0)
        for (int k = 0; k < n; ++k)
            if (records[k].objectid == t.objectid) return &records[k];
    for (int k = 0; k < n; ++k)
        if (std::strncmp(records[k].atcid, t.ident, sizeof records[k].atcid) == 0) return &records[k];
    return nullptr;
}

// "02h05m 2026-12-12 18:35:00": time en route to the target and the local arrival time. Without a
// speed to get there (hovering, stopped) there is no arrival time to give.
std::string ete_eta_text(const Autopilot& a, const TARGET_INDEX& t)
{
    const double speed = a.onground ? cruising_speed * KNOTS : a.groundspeed;  // as calc_distance
    // !(speed > 0) also rejects a NaN speed.
    if (!(speed > 0) || !finite2(t.lat, t.lon) || !finite2(a.latitude, a.longitude)) return "n/a";
    TARGET_DIST r{};
    calc_distance(a.latitude, a.longitude, t.lat, t.lon, r);
    if (r.etesec < 0) return "n/a";
    // The arrival is the current wall-clock time plus the remaining seconds, shown in local time.
    const std::time_t arrival = std::time(nullptr) + r.etesec;
    std::tm l{};
    localtime_r(&arrival, &l);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &l);
    return efis_format("%02ih%02im %s", r.etehour, r.etemin, when);
}

// Rows 8 to 11 of status page 1 while the aircraft steers to a target.
void lock_rows(StatusRows& rows, const Autopilot& a, const TARGET_INDEX& t)
{
    if (t.type == 1 || t.type == 2) {
        if (const OtherPlaneStruct* r = traffic_record(t)) {
            // strnlen bounds atcid by its field size for the same reason as in traffic_record.
            status_row(rows, 8, "AC locked Ident:", efis_cut_utf8(std::string(r->atcid, strnlen(r->atcid, sizeof r->atcid))));
            // %.*s with the field size prints at most that many bytes from fields that may lack a
            // NUL.
            status_row(rows, 9, "Model/Type:", efis_format("%.*s %.*s", static_cast<int>(sizeof r->atcmodel), r->atcmodel,
                                                     static_cast<int>(sizeof r->atctype), r->atctype));
            status_row(rows, 10, "at:", efis_format("%3.0f %3.0f %3.0f", r->heading, r->alt, r->speed / KNOTS));
            // In this branch the distance is shown in metres; the generic rows below use km and
            // nm.
            status_row(rows, 11, "Distance:", efis_format("%3.1f m", a.targetdistance));
            return;
        }
        // Not reported in the last second: what the index still knows of it.
    }
    status_row(rows, 8, "Locked:", efis_format("Ident: %s (%s)", t.ident, t.name));
    status_row(rows, 9, "Distance:", efis_format("%3.1f km %3.1f nm", a.targetdistance / 1000, a.targetdistance * NMILE));
    status_row(rows, 10, "Heading:", efis_format("%3.1f deg (incl. wind corr %3.1f deg)", a.targetbearing, a.windcorrection));
    status_row(rows, 11, "ETE/ETA:", ete_eta_text(a, t));
}

// A time in seconds as a whole number; 0 for a reading that is not one (negative, NaN, absurd).
std::time_t seconds_or_zero(double s)
{
    // E.g. 3600.7 gives 3600, while -5 and NaN give 0.
    return std::isfinite(s) && s >= 0 && s < 1e12 ? static_cast<std::time_t>(s) : 0;
}

}  // namespace

StatusRows efis_internal::status_rows(int page)
{
    StatusRows rows;
    const Autopilot& a = *app;
    if (page == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm u{}, l{};
        gmtime_r(&now, &u);
        localtime_r(&now, &l);
        status_row(rows, 2, "Real time:", efis_format("%02i.%02i.%04i %02i:%02i:%02i [U] %02i:%02i:%02i [L]", u.tm_mday,
                                                u.tm_mon + 1, u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec,
                                                l.tm_hour, l.tm_min, l.tm_sec));
        std::tm zt{}, lt{};
        // Both sim times go through gmtime_r, so the host's time zone is not applied on top of the
        // simulator's local time.
        const std::time_t zs = seconds_or_zero(a.simzulutime), ls = seconds_or_zero(a.simlocaltime);
        gmtime_r(&zs, &zt);
        gmtime_r(&ls, &lt);
        status_row(rows, 3, "Sim time : ", tm_text(zt, "[UTC]"));
        status_row(rows, 4, "Sim time:", tm_text(lt, efis_format("[LOC,%i h]", -sim_timeoffs).c_str()));
        const long air = static_cast<long>(seconds_or_zero(flight.airbornetime));
        // E.g. 3725 s prints "01h 02m 05s".
        status_row(rows, 5, "Airborne:", efis_format("%02lih %02lim %02lis", air / 3600, (air % 3600) / 60, air % 60));
        status_row(rows, 6, "Miles flewn:", efis_format("%3.1f [nm]", flight.distanceflown * NMILE));
        const std::string pct =
            a.fuelcapacity > 0 ? efis_format("%3.1f %%", a.fuelgallons * 100.0 / a.fuelcapacity) : std::string("n/a %");
        status_row(rows, 7, "Fuel:", efis_format("%3.1f [lbs] (%s)", a.fuelgallons * GALTOPOUNDS, pct.c_str()));
        status_row(rows, 8, " ", efis_format("%3.1f [gal]  %3.1f [l]", a.fuelgallons, a.fuelgallons * GALTOLITERS));
        status_row(rows, 9, "Fuel use:", efis_format("%3.1f [gal/min]  %3.1f [gal/h]", a.fuelflow, a.fuelflow * 60));
        status_row(rows, 10, " ", efis_format("%3.1f [l/min]  %3.1f [l/h]", a.fuelflow * GALTOLITERS, a.fuelflow * 60 * GALTOLITERS));
        // Flow is in gal/min, so gallons over flow gives minutes and over flow*60 gives hours: 30
        // gal at 0.5 gal/min gives 60.0 m and 1.0 h.
        if (enginerunning && a.fuelflow > 0)
            status_row(rows, 11, "Fuel zero in:", efis_format("%3.1f [m]  %3.1f [h]", a.fuelgallons / a.fuelflow,
                                                         a.fuelgallons / (a.fuelflow * 60)));
        else
            status_row(rows, 11, "Fuel zero in:", "n/a [m]  n/a [h]");
    } else if (page == 1) {
        status_row(rows, 2, "Outside temp:", efis_format("%3.2f [degrees]", a.temperature));
        // Dividing hPa by 33.8682 gives inHg, e.g. 1013 hPa gives 29.91.
        status_row(rows, 3, "Baro pressure:", efis_format("%3.0f [hPa]   %3.2f [Hg]", a.ambientpressure, a.ambientpressure / 33.8682));
        status_row(rows, 4, "Ambient wind:", efis_format("%1.0f [knt] from %1.0f [deg]", a.windspeed, a.winddirection));
        status_row(rows, 5, "Surface wind:", efis_format("%1.0f [knt] from %1.0f [deg]", a.metarwindspeed, a.metarwinddirection));
        status_row(rows, 6, "Speeds:", efis_format("IAS %3.1f [knt] M %3.2f TAS %3.1f [knt]", a.ias / KNOTS, a.machnumber,
                                             a.truespeed / KNOTS));
        status_row(rows, 7, " ", efis_format("GS %3.1f [knt] %3.1f [km/h]", a.groundspeed / KNOTS, a.groundspeed * MS_TO_KMH_MULT));
        const int sel = a.selectedtarget;
        // Lock rows appear only in apamode 2 with a selection inside 1..count-1.
        if (a.apamode == 2 && sel > 0 && sel < std::clamp(a.targetcount, 0, MAX_TARGETS))
            lock_rows(rows, a, a.targets[sel]);
    } else {
        // Latitude and longitude are stored in radians; multiplying by DEG shows degrees.
        status_row(rows, 2, "GPS position:", efis_format("Lat %10.8f Lon %10.8f", a.latitude * DEG, a.longitude * DEG));
    }
    return rows;
}

void efis_internal::draw_status_page()
{
    efis_statuspage = std::clamp(efis_statuspage, 0, EFIS_STATUS_PAGES - 1);
    page_header("Inflight status report                .... page %i/%i", efis_statuspage, EFIS_STATUS_PAGES);
    const double z = zoom_factor(), S = 11 * z, R = 15 * z;
    for (const EfisStatusRow& r : status_rows(efis_statuspage)) {
        // Labels are drawn at x 10 and values at x 100, on the same row.
        plot_txt(r.label.c_str(), 10, f(r.row * R), f(S), EFIS_COLOR_GREY);
        plot_txt(r.value.c_str(), 100, f(r.row * R), f(S), EFIS_COLOR_GREY);
    }
    // Every page but the last has one after it.
    if (efis_statuspage + 1 < EFIS_STATUS_PAGES) plot_txt(CONTINUED, 10, f(16 * (2 * z + S)), f(S), EFIS_COLOR_GREY);
}
