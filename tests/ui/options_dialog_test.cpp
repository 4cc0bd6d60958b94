// The options dialog's boxes: what they open with (two of them read the file itself), and OK
// writing every setting and its key, with the heading box inverted.
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "../support/desktop_fixture.h"
#include "core/message_box.h"
#include "flightcontrol/manoeuvres.h"
#include "settings/settings_globals.h"
#include "ui/options_dialog.h"
#include "core/speech_queue.h"
#include "voice/speech.h"

namespace {

class OptionsDialog : public DesktopCycleFixture {
protected:
    // The switches are process-wide: put them back for the tests that follow.
    void SetUp() override
    {
        DesktopCycleFixture::SetUp();
        for (int i = 0; i < option_box_count; ++i)
            if (option_boxes[i].setting) saved_[i] = *option_boxes[i].setting;
    }
    void TearDown() override
    {
        for (int i = 0; i < option_box_count; ++i)
            if (option_boxes[i].setting) *option_boxes[i].setting = saved_[i];
        DesktopCycleFixture::TearDown();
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
    publish_ap_panel(nullptr);
    autobrakes = true;
    bool checked[64] = {};
    options_initial_states(checked, path().c_str());
    EXPECT_FALSE(checked[index_of(1014)]) << "disabled boxes are not pre-set";
    options_apply(checked, path().c_str());
    EXPECT_TRUE(autobrakes);
    EXPECT_EQ(file_text().find("AutoBrakes"), std::string::npos);
}

// A checked speech box starts its part (a hook in this build, said once in the log); an
// unchecked one only clears the switch.
// Counts what the boxes start: synthesizers made and recogniser starts.
int synths_made = 0, recognisers_started = 0;

class SilentSynth final : public SpeechSynth {
public:
    bool speak_async(const std::string&) override { return false; }
};

TEST_F(OptionsDialog, CheckedSpeechBoxesStartSpeech)
{
    stop_speech_output();  // whatever an earlier test started
    synths_made = recognisers_started = 0;
    register_speech_synth_factory([](std::string&) -> std::unique_ptr<SpeechSynth> {
        ++synths_made;
        return std::make_unique<SilentSynth>();
    });
    register_speech_recognition_starter([] {
        ++recognisers_started;
        return true;
    });
    bool checked[64];
    options_initial_states(checked, path().c_str());
    checked[index_of(1009)] = false;
    checked[index_of(1015)] = false;
    ASSERT_TRUE(options_apply(checked, path().c_str()));
    EXPECT_FALSE(speechoutput);
    EXPECT_EQ(synths_made + recognisers_started, 0) << "unchecking only clears the switches";
    checked[index_of(1009)] = true;
    checked[index_of(1015)] = true;
    ASSERT_TRUE(options_apply(checked, path().c_str()));
    EXPECT_TRUE(speechoutput);
    EXPECT_EQ(synths_made, 1);
    EXPECT_EQ(recognisers_started, 1);
    stop_speech_output();
    register_speech_synth_factory(nullptr);
    register_speech_recognition_starter(nullptr);
}

// While a manoeuvre flies true headings for itself, the heading box is the operator's choice,
// which the manoeuvre puts back at its end; the file gets that choice.
TEST_F(OptionsDialog, HeadingBoxDuringAManoeuvreSetsTheOperatorsChoice)
{
    const int saved_mode = trackingmode;
    trackingmode = 1;
    use_trueheadings = true;     // flown by the manoeuvre
    ouse_trueheadings = false;   // the operator's
    bool checked[64];
    options_initial_states(checked, path().c_str());
    checked[index_of(1011)] = true;  // magnetic
    ASSERT_TRUE(options_apply(checked, path().c_str()));
    EXPECT_TRUE(use_trueheadings) << "the manoeuvre keeps flying true headings";
    EXPECT_FALSE(ouse_trueheadings);
    EXPECT_NE(file_text().find("UseTrueHeadings=0"), std::string::npos) << file_text();
    checked[index_of(1011)] = false;
    ASSERT_TRUE(options_apply(checked, path().c_str()));
    EXPECT_TRUE(ouse_trueheadings);
    EXPECT_NE(file_text().find("UseTrueHeadings=1"), std::string::npos) << file_text();
    trackingmode = saved_mode;
    use_trueheadings = ouse_trueheadings = false;
}

// OK writes all its keys in one replacement of the file. When the file cannot be replaced (here
// it is a directory: running as root, permissions would not stop the write), nothing is written,
// the operator is told why, and the switches still hold for the session.
TEST_F(OptionsDialog, OkThatCannotSaveSaysSoAndKeepsTheFile)
{
    const bool was_headless = headless;
    headless = true;  // the failure's box answers at once
    {
        std::ofstream out(path());
        out << "[Skyvane.General]\n; mine\nAutoBrakes=1\n";
    }
    bool checked[64];
    options_initial_states(checked, path().c_str());
    checked[index_of(1014)] = false;
    checked[index_of(1017)] = true;  // window places too
    ASSERT_TRUE(options_apply(checked, path().c_str()));
    const std::string text = file_text();
    EXPECT_NE(text.find("; mine\nAutoBrakes=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SkvWindowHeight="), std::string::npos) << text;

    const std::string dir_path = (log_dir_ / "ini-dir").string();
    std::filesystem::create_directories(dir_path);
    autobrakes = true;
    EXPECT_FALSE(options_apply(checked, dir_path.c_str()));
    EXPECT_FALSE(autobrakes) << "the session keeps the operator's choice";
    EXPECT_TRUE(std::filesystem::is_directory(dir_path));
    EXPECT_NE(session_log().find("Message box 'Error': Unable to save skyvane.ini: "), std::string::npos)
        << session_log();
    headless = was_headless;
}

}  // namespace
