#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "flightcontrol/landing_report.h"
#include "flightcontrol/units.h"
#include "landingeval_tool/landingeval.h"
#include "landingplot/landing_plot.h"

namespace fs = std::filesystem;

namespace {

// The test runway: "TEST 09", threshold at 37 N 122 W, heading 090 true, 3000 m long. These
// values are exact in the single precision the runway file is read with.
constexpr double thr_lat = 37.0, thr_lon = -122.0, rwy_heading = 90.0, rwy_length = 3000.0;
constexpr double m_per_deg = RAD * RADIUS_EARTH;

struct Sample {
    double t, along, right, agl, heading, climb, ias;
    bool onground;
    double cdi = 0, gsi = 0;
};

// A flight over the test runway: a take-off roll drifting up to 2 m right, lift-off 1450 m past
// the threshold; later an approach from the west (a large needle deflection above 1000 ft that must
// not count), a touchdown 350 m past the threshold and 3 m left whose sink the gear has already
// stopped in the touchdown row, and one small bounce.
std::vector<Sample> synthetic_flight()
{
    std::vector<Sample> s;
    const double accel = 3.0;  // m/s^2 on the roll
    for (int k = 0; k <= 400; ++k) {  // 0 .. 40 s on the ground
        const double t = k * 0.1;
        const double rt = std::max(0.0, t - 10.0);
        const double along = 100.0 + 0.5 * accel * rt * rt;
        const double right = 2.0 * std::sin(rt / 30.0 * 3.14159265358979);  // peak 2 m at 25 s
        s.push_back({t, along, right, 1.2, 90.0, 0.0, accel * rt, true});
    }
    for (int k = 1; k <= 150; ++k) {  // 15 s climbing out
        const double t = 40.0 + k * 0.1;
        s.push_back({t, 1450.0 + 90.0 * k * 0.1, 0.0, 1.2 + 5.0 * k * 0.1, 90.0, 5.0, 90.0, false});
    }
    // The approach: 1500 ft down to the touchdown at 350 m, 3 m left, on a track of 090 with the
    // nose at 093. Needle: 2.0 dots above 1000 ft (ignored), 0.5 at most inside the band.
    const double t0 = 100.0, v = 67.0, sink = 1.5;  // m/s over the ground, m/s down
    const double h0 = 1500.0 * FEET;
    const double duration = (h0 - 1.2) / (h0 / 60.0);  // about 60 s
    const int n = static_cast<int>(duration / 0.1);
    for (int k = 0; k <= n; ++k) {
        const double t = t0 + k * 0.1;
        const double remaining = (n - k) * 0.1;
        const double agl = 1.2 + remaining * (h0 / 60.0);
        const double h_ft = agl / FEET;
        Sample x{t, 350.0 - v * remaining, -3.0, agl, 93.0, -sink, 130.0 * KNOTS, false};
        x.cdi = h_ft > 1000.0 ? 2.0 : (h_ft > 600.0 ? -0.5 : 0.2);
        x.gsi = h_ft > 1000.0 ? -1.0 : 0.25;
        s.push_back(x);
    }
    s.back().climb = -sink;
    const double td = s.back().t + 0.1;
    // Touchdown row: the gear has stopped the descent.
    s.push_back({td, 350.0 + v * 0.1, -3.0, 1.2, 93.0, 0.0, 130.0 * KNOTS, true});
    for (int k = 1; k <= 300; ++k) {
        const double t = td + k * 0.1;
        const bool hop = k >= 10 && k < 20;  // one second in the air, 0.6 m up at most
        const double agl = hop ? 1.2 + 0.6 * std::sin((k - 10) / 10.0 * 3.14159265358979) : 1.2;
        s.push_back({t, 350.0 + v * 0.1 + 50.0 * k * 0.1, -3.0, agl, 90.0, 0.0, 100.0 * KNOTS, !hop});
    }
    return s;
}

void to_position(double along, double right, double& lat_deg, double& lon_deg)
{
    // Runway heading 090: along is east, right is south.
    lat_deg = thr_lat - right / m_per_deg;
    lon_deg = thr_lon + along / (m_per_deg * std::cos(thr_lat * RAD));
}

class LandingEvalTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("skyvane-landingeval-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "AIRAC");
        std::ofstream rwy(dir_ / "AIRAC" / "rwy.txt");
        char line[128];
        std::snprintf(line, sizeof line, "%-4s%-4s%11.6f%11.6f%5.1f%5.0f\n", "TEST", "09", thr_lat,
                      thr_lon, rwy_heading, rwy_length);
        rwy << "; test runway\n" << line;
        std::snprintf(line, sizeof line, "%-4s%-4s%11.6f%11.6f%5.1f%5.0f\n", "FAR", "27", 38.0, -121.0,
                      270.0, 2000.0);
        rwy << line;  // another airport, 130 km away
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write_csv(const std::vector<Sample>& samples, const std::string& name = "t.csv")
    {
        const fs::path p = dir_ / name;
        std::ofstream f(p);
        // Columns in an order of their own, with one the tool does not read: found by name.
        f << "simtime,onground,ias,pitch,latitude,longitude,altitudeagl,trueheading,climbrate,cdi,gsi\n";
        char line[512];
        for (const Sample& x : samples) {
            double lat = 0, lon = 0;
            to_position(x.along, x.right, lat, lon);
            std::snprintf(line, sizeof line, "%.10g,%d,%.10g,2.5,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g\n",
                          x.t, x.onground ? 1 : 0, x.ias, lat * RAD, lon * RAD, x.agl, x.heading,
                          x.climb, x.cdi, x.gsi);
            f << line;
        }
        return p.string();
    }

    int run(std::vector<std::string> args)
    {
        out_.str("");
        err_.str("");
        return landingeval::run(args, out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(LandingEvalTool, TakeOffTouchdownBounceAndNeedles)
{
    const std::string csv = write_csv(synthetic_flight());
    ASSERT_EQ(run({csv, "--airport", "TEST", "--runway", "09", "--navdata", dir_.string()}), 0)
        << err_.str();
    const std::string report = out_.str();
    SCOPED_TRACE(report);
    // One take-off (the bounce's hop is not one), one touchdown (the bounce is not another).
    EXPECT_NE(report.find("Take-off: TEST 09, roll max 2.0 m off the centre line, lift-off 1450 m "
                          "past threshold (48 % of 3000 m) at 40.0 s"),
              std::string::npos);
    EXPECT_NE(report.find("Landing: TEST 09, 357 m past threshold, 3.0 m left, sink 4.9 ft/s, 130 kt, "
                          "crab 3"),
              std::string::npos);
    EXPECT_NE(report.find("bounce 0.6 m above the touchdown height, airborne again"), std::string::npos);
    EXPECT_NE(report.find("max |cdi| 0.50, max |gsi| 0.25"), std::string::npos);
    auto count = [&](const char* what) {
        int n = 0;
        for (auto p = report.find(what); p != std::string::npos; p = report.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Landing:"), 1);
    EXPECT_EQ(count("Take-off:"), 1);

    // Without a runway named, the nearest aligned one is found.
    ASSERT_EQ(run({csv, "--navdata", (dir_ / "AIRAC").string()}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Landing: TEST 09, 357 m past threshold"), std::string::npos)
        << out_.str();

    // A run cut off while writing its last row: the whole rows are still evaluated.
    {
        std::ifstream in(csv, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() - 20);
        std::ofstream(dir_ / "cut.csv", std::ios::binary) << bytes;
    }
    ASSERT_EQ(run({(dir_ / "cut.csv").string(), "--navdata", dir_.string()}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Landing: TEST 09, 357 m past threshold"), std::string::npos)
        << out_.str();

    // A runway named for another airport is not forced onto events far from it.
    ASSERT_EQ(run({csv, "--airport", "FAR", "--runway", "27", "--navdata", dir_.string()}), 0)
        << err_.str();
    EXPECT_NE(out_.str().find("Landing: TEST 09, 357 m past threshold"), std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("Take-off: TEST 09, roll max 2.0 m"), std::string::npos) << out_.str();

    // Against a point: the threshold 357 m west and 3 m north of the touchdown.
    char point[64];
    std::snprintf(point, sizeof point, "%.6f,%.6f", thr_lat, thr_lon);
    ASSERT_EQ(run({csv, "--point", point}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Landing: 356.7 m from 37.00000,-122.00000, sink 4.9 ft/s, 130 kt"),
              std::string::npos)
        << out_.str();
}

// A touch-and-go: the touchdown, some seconds on the wheels, then a climb of 30 m or more within
// the bounce window. The climb is the next take-off, not a bounce of the touchdown, also when the
// wheels brush the runway once more for a moment just after they left it, and also when that brush
// comes later than the bounce window after the touchdown (it is no new touchdown).
TEST_F(LandingEvalTool, TouchAndGoClimbIsATakeOffNotABounce)
{
    struct Case {
        const char* name;
        int roll_rows;    // on the wheels after the touchdown, 0.1 s each
        int brush_after;  // rows after the lift-off when the wheels touch again for 0.2 s; 0: never
    };
    const Case cases[] = {
        {"clean go", 80, 0},
        {"brush 0.3 s after lift-off", 80, 3},
        {"brush after a roll longer than the bounce window", 250, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sample> s = synthetic_flight();
        std::size_t td = s.size();
        for (std::size_t k = 1; k < s.size() && td == s.size(); ++k)
            if (s[k].onground && !s[k - 1].onground) td = k;  // the approach's touchdown
        ASSERT_LT(td, s.size());
        s.resize(td + 1);
        const Sample touchdown = s.back();
        for (int k = 1; k <= c.roll_rows + 320; ++k) {
            const double t = touchdown.t + k * 0.1;
            const int up = k - c.roll_rows;  // rows since the lift-off
            const bool brushing = c.brush_after > 0 && up >= c.brush_after && up < c.brush_after + 2;
            const bool on = up <= 0 || brushing;
            const double agl = on ? 1.2 : 1.2 + 2.0 * up * 0.1;
            s.push_back({t, touchdown.along + 60.0 * k * 0.1, -3.0, agl, 90.0, on ? 0.0 : 2.0,
                         120.0 * KNOTS, on});
        }
        ASSERT_EQ(run({write_csv(s), "--airport", "TEST", "--runway", "09", "--navdata", dir_.string()}),
                  0)
            << err_.str();
        const std::string report = out_.str();
        SCOPED_TRACE(report);
        const auto count = [&](const std::string& what) {
            int n = 0;
            for (auto p = report.find(what); p != std::string::npos; p = report.find(what, p + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("Landing:"), 1);
        EXPECT_EQ(count("Take-off:"), 2);  // the first flight's and the touch-and-go's
        if (c.brush_after == 0 && c.roll_rows < 200) {
            EXPECT_NE(report.find("bounce 0.0 m above the touchdown height, not airborne again"),
                      std::string::npos);
        }
        // No climb-out counted as a bounce: a brush leaves the wheels below 1 m.
        const auto b = report.find("bounce ");
        ASSERT_NE(b, std::string::npos);
        EXPECT_LT(std::stod(report.substr(b + 7)), 1.0);
    }
}

TEST_F(LandingEvalTool, BadInputExitsTwoWithAReason)
{
    const std::string good = write_csv(synthetic_flight());
    {
        std::ofstream f(dir_ / "nocol.csv");
        f << "simtime,latitude,longitude,onground,ias,altitudeagl,trueheading\n0,0.6,-2.1,1,0,1,90\n";
    }
    {
        std::ofstream f(dir_ / "badnum.csv");
        f << "simtime,latitude,longitude,onground,ias,altitudeagl,trueheading,climbrate\n"
             "0,0.6,-2.1,1,0,1,90,0\n0.1,0.6,-2.1,1,zero,1,90,0\n0.2,0.6,-2.1,1,0,1,90,0\n";
    }
    const std::string nav = dir_.string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no file", {}, "no telemetry file"},
        {"missing file", {(dir_ / "none.csv").string(), "--navdata", nav}, "none.csv: cannot open"},
        {"missing column", {(dir_ / "nocol.csv").string(), "--navdata", nav}, "no column 'climbrate'"},
        {"bad number", {(dir_ / "badnum.csv").string(), "--navdata", nav}, "badnum.csv:3: column 'ias'"},
        {"unknown runway", {good, "--airport", "TEST", "--runway", "27", "--navdata", nav}, "TEST 27"},
        {"runway without airport", {good, "--runway", "09"}, "go together"},
        {"bad point", {good, "--point", "37.5"}, "--point wants LAT,LON"},
        {"point out of range", {good, "--point", "137.5,10"}, "--point wants LAT,LON"},
        {"no navigation data", {good, "--navdata", (dir_ / "nowhere").string()}, "no AIRAC/rwy.txt"},
        {"unknown option", {good, "--frobnicate"}, "unknown option"},
        {"picture without a path", {good, "--navdata", nav, "--plot"}, "--plot needs a value"},
        {"picture path forgotten", {good, "--plot", "--navdata", nav}, "--plot needs a value"},
        {"picture in a missing directory",
         {good, "--navdata", nav, "--plot", (dir_ / "nowhere" / "p.png").string()},
         "nowhere does not exist"},
        {"picture path is a directory", {good, "--navdata", nav, "--plot", nav}, "is no file name"},
        {"picture size too small", {good, "--navdata", nav, "--plot", (dir_ / "p.png").string(),
                                    "--plot-size", "300x200"}, "--plot-size wants"},
        {"picture size no number", {good, "--navdata", nav, "--plot", (dir_ / "p.png").string(),
                                    "--plot-size", "wide"}, "--plot-size wants"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.what;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
    }
}

// Damaged telemetry files (cut short, bytes changed) are evaluated or refused with a reason; the
// sanitizers watch the reading.
TEST_F(LandingEvalTool, DamagedFilesAreEvaluatedOrRefused)
{
    std::ifstream in(write_csv(synthetic_flight()), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 rng(7);
    int refused = 0, evaluated = 0;
    for (int round = 0; round < 40; ++round) {
        std::string bytes = original;
        if (round % 2 == 0) {
            bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng));
        } else {
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng);
                bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            }
        }
        const fs::path p = dir_ / "damaged.csv";
        std::ofstream(p, std::ios::binary) << bytes;
        const int status = run({p.string(), "--navdata", dir_.string()});
        ASSERT_TRUE(status == 0 || status == 2) << status;
        if (status == 2) {
            ++refused;
            EXPECT_NE(err_.str().find("damaged.csv"), std::string::npos) << err_.str();
        } else {
            ++evaluated;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(evaluated, 0);
}

// Where the ground run after the touchdown ends: below 3 kt over the ground, at the lift-off of a
// touch-and-go, or at the last row while still rolling.
TEST_F(LandingEvalTool, GroundRunEndsAtTheStopTheLiftOffOrTheFileEnd)
{
    struct Case {
        const char* name;
        RunEnd end;
        double stop_along_m;  // expected, within 10 m
    };
    const Case cases[] = {
        // 50 m/s slowing by 2.5 m/s^2: 20 s and 500 m to stand still; 3 kt (1.54 m/s) is reached
        // 0.6 s before, about 0.5 m short of the standstill (the speed is the last second's mean).
        {"brakes to a stop", RunEnd::Stopped, 357.0 + 6.7 + 500.0},
        {"touch and go", RunEnd::LiftOff, 357.0 + 6.7 + 50.0 * 8.0},
        {"recording ends rolling", RunEnd::FileEnd, 357.0 + 6.7 + 50.0 * 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sample> s = synthetic_flight();
        std::size_t td = 0;
        for (std::size_t k = 1; k < s.size() && td == 0; ++k)
            if (s[k].onground && !s[k - 1].onground) td = k;
        ASSERT_GT(td, 0u);
        s.resize(td + 1);
        const Sample touchdown = s.back();
        for (int k = 1; k <= 400; ++k) {
            const double t = k * 0.1;
            if (c.end == RunEnd::Stopped) {
                const double v = std::max(0.0, 50.0 - 2.5 * t);
                const double tv = std::min(t, 20.0);
                s.push_back({touchdown.t + t, touchdown.along + 50.0 * tv - 1.25 * tv * tv, -3.0, 1.2, 90.0,
                             0.0, v, true});
            } else if (c.end == RunEnd::LiftOff) {
                const bool on = t <= 8.0;
                s.push_back({touchdown.t + t, touchdown.along + 50.0 * t, -3.0, on ? 1.2 : 1.2 + 3.0 * (t - 8.0),
                             90.0, on ? 0.0 : 3.0, 60.0, on});
            } else if (t <= 5.0) {
                s.push_back({touchdown.t + t, touchdown.along + 50.0 * t, -3.0, 1.2, 90.0, 0.0, 50.0, true});
            }
        }
        std::vector<landingeval::Row> rows;
        std::string error;
        ASSERT_TRUE(landingeval::read_telemetry(write_csv(s), rows, error)) << error;
        ReportTarget target;
        target.named = true;
        target.runway = {"TEST 09", thr_lat, thr_lon, rwy_heading, rwy_length};
        const TelemetryReport report = evaluate_telemetry(rows, target);
        ASSERT_EQ(report.landings.size(), 1u);
        const TouchdownReport& l = report.landings[0];
        EXPECT_EQ(l.run_end, c.end);
        EXPECT_NEAR(l.stop_along_m, c.stop_along_m, 10.0);
        EXPECT_NEAR(l.stop_right_m, -3.0, 0.1);
        // The path runs from the final (the approach started 1500 ft up, about 4 km out) to the stop.
        ASSERT_FALSE(l.path.empty());
        EXPECT_LT(l.path.front().along_m, -3500.0);
        EXPECT_NEAR(l.path.back().along_m, l.stop_along_m, 1e-6);
        // The text lines are the report's own.
        ASSERT_FALSE(l.lines.empty());
        EXPECT_EQ(l.lines[0], report.lines[1]);  // after the take-off's line
    }
}

// What the picture of a landing must show: drawn from the landing's record (drawn again here, with
// the map of runway metres to pixels it was drawn with, it is the same picture), the touchdown zone
// where the map puts it and the touchdown's marker at its pixel, inside the zone.
void expect_picture_of(const QImage& image, const TouchdownReport& landing)
{
    landingplot::RunwayPixelMap map;
    QImage here;
    {
        const landingplot::ChartApplication app;
        here = landingplot::render_landing(landing, image.width(), image.height(), &map)
                   .convertToFormat(QImage::Format_RGB32);
    }
    ASSERT_EQ(here, image) << "the picture is not the one drawn from the landing's record";

    const auto colour_at = [&](QPointF p) { return QColor(image.pixel(p.toPoint())); };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
    };
    const double half = landingplot::drawn_runway_width_m / 2;
    const QColor zone(0x8f, 0xe3, 0x8f), runway(0x8c, 0x8c, 0x8c), touchdown(0xd6, 0x1f, 0x1f);
    // The zone drawn where the map puts it: inside its corners zone colour, beyond its ends runway
    // colour (all 4 m inside the right edge, away from the track and the centre line).
    const QPointF zone_a = map.to_pixel(touchdown_zone_from_m, -half);
    const QPointF zone_b = map.to_pixel(touchdown_zone_to_m, half);
    EXPECT_LT(zone_a.x(), zone_b.x());
    EXPECT_LT(zone_a.y(), zone_b.y()) << "right of the centre line is drawn below it";
    EXPECT_TRUE(near(colour_at(map.to_pixel(touchdown_zone_from_m + 15.0, half - 4.0)), zone));
    EXPECT_TRUE(near(colour_at(map.to_pixel(touchdown_zone_to_m - 15.0, half - 4.0)), zone));
    EXPECT_TRUE(near(colour_at(map.to_pixel(touchdown_zone_to_m + 60.0, half - 4.0)), runway));
    EXPECT_TRUE(near(colour_at(map.to_pixel(touchdown_zone_from_m - 60.0, half - 4.0)), runway));
    const QPointF td = map.to_pixel(landing.touchdown_along_m, landing.touchdown_right_m);
    EXPECT_GT(td.x(), zone_a.x());
    EXPECT_LT(td.x(), zone_b.x());
    EXPECT_GT(td.y(), zone_a.y());
    EXPECT_LT(td.y(), zone_b.y());
    EXPECT_TRUE(near(colour_at(td), touchdown)) << colour_at(td).name().toStdString();
}

std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The picture of a landing: the size asked for, drawn in colour, the touchdown's pixel inside the
// drawn touchdown zone, the same bytes from the same file; several landings, one picture each.
TEST_F(LandingEvalTool, PictureOfTheLanding)
{
    const std::string csv = write_csv(synthetic_flight());
    const fs::path art = fs::path(SKYVANE_TEST_ARTIFACTS_DIR) / "landingeval";
    fs::create_directories(art);
    const std::string png = (art / "landing.png").string();
    fs::remove(png);
    const std::vector<std::string> common = {csv, "--airport", "TEST", "--runway", "09", "--navdata",
                                             dir_.string()};
    ASSERT_EQ(run(common), 0) << err_.str();
    const std::string text_only = out_.str();
    std::vector<std::string> args = common;
    for (const char* a : {"--plot-size", "1200x800", "--plot"}) args.push_back(a);
    args.push_back(png);
    ASSERT_EQ(run(args), 0) << err_.str();
    // The text report as without the picture, then the picture's line.
    EXPECT_EQ(out_.str(), text_only + "Landing report picture: " + png + "\n");

    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    image = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.width(), 1200);
    EXPECT_EQ(image.height(), 800);

    std::vector<landingeval::Row> rows;
    std::string error;
    ASSERT_TRUE(landingeval::read_telemetry(csv, rows, error)) << error;
    ReportTarget target;
    target.named = true;
    target.runway = {"TEST 09", thr_lat, thr_lon, rwy_heading, rwy_length};
    const TelemetryReport report = evaluate_telemetry(rows, target);
    ASSERT_EQ(report.landings.size(), 1u);
    expect_picture_of(image, report.landings[0]);

    // Drawn again from the same file: the same bytes.
    const std::string again = (art / "landing-again.png").string();
    args.back() = again;
    ASSERT_EQ(run(args), 0) << err_.str();
    EXPECT_EQ(file_bytes(png), file_bytes(again));
    EXPECT_GT(file_bytes(png).size(), 1000u);

    // Two landings in one file: one picture each, the second named -2, drawn from its own landing.
    std::vector<Sample> twice = synthetic_flight();
    const std::vector<Sample> first = twice;
    for (Sample x : first) {
        x.t += 1000.0;
        x.right -= 5.0;
        twice.push_back(x);
    }
    const std::string two = (art / "two-landings.png").string();
    ASSERT_EQ(run({write_csv(twice, "twice.csv"), "--airport", "TEST", "--runway", "09", "--navdata",
                   dir_.string(), "--plot", two}),
              0)
        << err_.str();
    const std::string second = (art / "two-landings-2.png").string();
    EXPECT_NE(out_.str().find("Landing report picture: " + two + "\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("Landing report picture: " + second + "\n"), std::string::npos) << out_.str();
    const QImage one(QString::fromStdString(two)), other(QString::fromStdString(second));
    EXPECT_EQ(one.size(), QSize(landingplot::default_width, landingplot::default_height));
    EXPECT_EQ(other.size(), one.size());
    EXPECT_NE(one, other) << "the second picture shows the first landing";
}

#if defined(SKYVANE_BINARY)
// A landing flown by the program on the built-in simulator (take-off from KSFO 28L, a circuit and a
// full-stop autolanding on it), its telemetry file drawn: a final from miles out, a flare, a stop.
TEST_F(LandingEvalTool, PictureOfAFlownLanding)
{
    const fs::path plan = dir_ / "28l.txt";
    std::ofstream(plan) << "set speedunits knots\ntakeoff 3000\nfly al KSFO 28L\n";
    const fs::path csv = dir_ / "flown.csv";
    const std::string cmd = std::string("'" SKYVANE_BINARY "' --headless --fast --sim builtin --airport KSFO "
                                        "--runway 28L --duration 3600 --plan '") +
                            plan.string() + "' --telemetry '" + csv.string() + "' > '" +
                            (dir_ / "fly.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << file_bytes((dir_ / "fly.log").string());

    const fs::path art = fs::path(SKYVANE_TEST_ARTIFACTS_DIR) / "landingeval";
    fs::create_directories(art);
    const std::string png = (art / "flown-ksfo-28l.png").string();
    fs::remove(png);
    // The shipped navigation data (the tests' working directory holds none).
    ASSERT_EQ(run({csv.string(), "--airport", "KSFO", "--runway", "28L", "--plot", png}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Landing report picture: " + png + "\n"), std::string::npos) << out_.str();
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(landingplot::default_width, landingplot::default_height));

    std::vector<landingeval::Row> rows;
    std::string error;
    ASSERT_TRUE(landingeval::read_telemetry(csv.string(), rows, error)) << error;
    ReportTarget target;
    ASSERT_TRUE(runway_by_name("KSFO", "28L", target.runway));
    target.named = true;
    const TelemetryReport report = evaluate_telemetry(rows, target);
    ASSERT_EQ(report.landings.size(), 1u) << out_.str();
    const TouchdownReport& landing = report.landings[0];
    EXPECT_EQ(landing.run_end, RunEnd::Stopped);
    EXPECT_GT(landing.stop_along_m, landing.touchdown_along_m);
    ASSERT_FALSE(landing.path.empty());
    EXPECT_LT(landing.path.front().along_m, -3.0 * 1852.0) << "the final starts miles out";
    EXPECT_GE(landing.path.front().along_m, -final_approach_max_m);
    expect_picture_of(image.convertToFormat(QImage::Format_RGB32), landing);
}
#endif

#if defined(SKYVANE_LANDINGEVAL_BUILD_DIR)
// The wrapper script finds the built tool through SKYVANE_BUILD and passes arguments and status on.
TEST_F(LandingEvalTool, WrapperScriptRunsTheBuiltTool)
{
    const std::string csv = write_csv(synthetic_flight());
    const std::string script = std::string(SKYVANE_TEST_SOURCE_DIR) + "/tools/landingeval";
    const std::string out = (dir_ / "out.txt").string();
    const std::string cmd = "SKYVANE_BUILD='" SKYVANE_LANDINGEVAL_BUILD_DIR "' '" + script + "' '" +
                            csv + "' --airport TEST --runway 09 --navdata '" + dir_.string() +
                            "' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Landing: TEST 09, 357 m past threshold"), std::string::npos) << text;
    const std::string bad = "SKYVANE_BUILD='" SKYVANE_LANDINGEVAL_BUILD_DIR "' '" + script +
                            "' '" + (dir_ / "none.csv").string() + "' > /dev/null 2>&1";
    const int status = std::system(bad.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
#endif

}  // namespace
