// The options dialog's boxes: what they open with (two of them read the file itself), and OK
// writing every setting and its key, with the heading box inverted.
#include <fstream>
#include <sstream>

#include "../support/cycle_fixture.h"
#include "settings/settings_globals.h"
#include "ui/options_dialog.h"

namespace {

class OptionsDialog : public CycleFixture {
protected:
    // The switches are process-wide: put them back for the tests that follow.
    void SetUp() override
    {
        CycleFixture::SetUp();
        for (int i = 0; i < option_box_count; ++i)
            if (option_boxes[i].setting) saved_[i] = *option_boxes[i].setting;
    }
    void TearDown() override
    {
        for (int i = 0; i < option_box_count; ++i)
            if (option_boxes[i].setting) *option_boxes[i].setting = saved_[i];
        CycleFixture::TearDown();
    }
    bool saved_[64] = {};

    int index_of(int id) const
    {
        for (int i = 0; i < option_box_count; ++i)
            if (option_boxes[i].id == id) return i;
        return -1;
    }
    std::string file_text() const
    {
        std::ifstream in(path());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path() const { return (log_dir_ / "skyvane.ini").string(); }
};

TEST_F(OptionsDialog, OpensFromTheFileAndWritesEveryBoxOnOk)
{
    {
        std::ofstream out(path());
        out << "[Skyvane.General]\nSetTimeOnLoad=1\n";
    }
    use_trueheadings = true;  // the file has no UseTrueHeadings: the box shows magnetic
    autobrakes = true;
    speechoutput = false;
    bool checked[64];
    options_initial_states(checked, path().c_str());
    EXPECT_TRUE(checked[index_of(1011)]);
    EXPECT_TRUE(checked[index_of(1012)]);
    EXPECT_TRUE(checked[index_of(1014)]);
    EXPECT_FALSE(checked[index_of(1009)]);

    checked[index_of(1011)] = false;  // true headings
    checked[index_of(1014)] = false;
    checked[index_of(1009)] = true;
    options_apply(checked, path().c_str());
    EXPECT_TRUE(use_trueheadings);
    EXPECT_FALSE(autobrakes);
    EXPECT_TRUE(speechoutput);
    const std::string text = file_text();
    EXPECT_NE(text.find("UseTrueHeadings=1"), std::string::npos) << text;
    EXPECT_NE(text.find("AutoBrakes=0"), std::string::npos) << text;
    EXPECT_NE(text.find("SpeechOutput=1"), std::string::npos) << text;
    EXPECT_EQ(text.find("APPanelXPos"), std::string::npos) << "window places only with their box";
}

TEST_F(OptionsDialog, WithoutThePanelItsBoxesChangeNothing)
{
    hApWindow = nullptr;
    autobrakes = true;
    bool checked[64] = {};
    options_initial_states(checked, path().c_str());
    EXPECT_FALSE(checked[index_of(1014)]) << "disabled boxes are not pre-set";
    options_apply(checked, path().c_str());
    EXPECT_TRUE(autobrakes);
    EXPECT_EQ(file_text().find("AutoBrakes"), std::string::npos);
}

}  // namespace
