// The map picture a headless run saves (--screenshot-map), drawn on a private X server: the map
// draws only while the AP master is on, which a headless run switches with "switch ap on".
#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "../support/private_xvfb.h"
#include "../support/run_skyvane.h"

namespace {

bool have_display = false;

using runs::RunResult;
using runs::run_skyvane;

// Colours (RGB) of the picture, and how many of its pixels are not black.
struct PictureStats {
    std::size_t colours = 0, lit = 0;
};
PictureStats stats(const sf::Image& img)
{
    std::set<std::uint32_t> colours;
    PictureStats s;
    for (unsigned y = 0; y < img.getSize().y; ++y)
        for (unsigned x = 0; x < img.getSize().x; ++x) {
            const sf::Color c = img.getPixel(x, y);
            colours.insert(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
            s.lit += c.r || c.g || c.b;
        }
    s.colours = colours.size();
    return s;
}

// With the master switched on by a command the picture holds the map (symbols, labels and text
// in many colours); without it the picture is black and the run says why on one line. The
// picture is the panel's size unless --map-size asks for another. 20 simulated seconds: the
// welcome box on the map is gone by then.
TEST(MapPicture, MasterOnDrawsTheMapAndOffSaysWhy)
{
    if (!have_display) GTEST_SKIP() << "no X display and no Xvfb";
    const auto dir = runs::temp_dir("map-picture");
    const std::string start = "--headless --fast --airport KSFO --runway 28L --duration 20 ";
    const struct {
        const char* what;
        std::string args, file;
        bool master;
        unsigned width, height;  // 0: the panel's
    } cases[] = {
        {"master on", "--exec \"switch ap on\"", "on.png", true, 0, 0},
        {"master off", "", "off.png", false, 0, 0},
        {"master on, larger picture", "--exec \"switch ap on\" --map-size 640x480", "large.png", true, 640, 480},
        {"master off, larger picture", "--map-size 320x200", "large_off.png", false, 320, 200},
    };
    sf::Vector2u panel_size;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run_skyvane(start + c.args + " --screenshot-map " + c.file, dir);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        sf::Image img;
        ASSERT_TRUE(img.loadFromFile((dir / c.file).string()));
        const PictureStats s = stats(img);
        const std::string said = "the AP master is off, so the map is not drawn";
        if (c.master) {
            EXPECT_EQ(r.output.find(said), std::string::npos) << r.output;
            EXPECT_GT(s.colours, 20u);
            EXPECT_GT(s.lit, img.getSize().x * img.getSize().y / 50);
        } else {
            EXPECT_NE(r.output.find(said + " and the picture is black"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("--exec \"switch ap on\""), std::string::npos) << r.output;
            EXPECT_EQ(s.lit, 0u);
        }
        if (c.width) {
            EXPECT_EQ(img.getSize(), sf::Vector2u(c.width, c.height));
        } else {
            if (panel_size.x == 0) panel_size = img.getSize();
            EXPECT_EQ(img.getSize(), panel_size);  // the panel's, whatever the master
            EXPECT_LT(img.getSize().x, 640u);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// Without a display, a private Xvfb (tests/support/private_xvfb.h) for this process and the runs
// it starts. Listing the tests needs no display.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int k = 1; k < argc; ++k) listing |= std::string(argv[k]).rfind("--gtest_list_tests", 0) == 0;
    have_display = !listing && ensure_x_display();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
