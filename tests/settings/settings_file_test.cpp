/*
 * Checks how each general key of the file is read into its global, and how SaveAPIni and the other
 * savers write it back. It also covers files that are missing, unreadable, broken, cut short or
 * written by hand. The tests share global state: the fixture resets the settings before each test,
 * settings_values lists every setting as key and text, and values_at_start holds that list as the
 * program starts. Reading goes through the fixture's load, LoadAPIni in mode 3 and
 * load_startup_settings. Writing goes through platform::profile, whose FileIo hooks let tests
 * count renames or make writes fail. Several tests save twice or reload what they saved, to prove
 * a second save changes nothing and no line the program does not own is lost.
 */
#include "settings_fixture.h"

#include <cerrno>
#include <map>
#include <random>

#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/track.h"
#include "settings/settings_globals.h"

namespace {

// The settings as the program starts with them, taken before any test runs (every setting is
// constant-initialised, so this sees the initialisers).
const auto values_at_start = settings_values();

// Guards the snapshot the other tests compare with.
TEST_F(SettingsTest, DefaultsOfTheTableAreTheInitialValues)
{
    EXPECT_EQ(settings_values(), values_at_start);  // the fixture has just reset them
}

// A file that sets every key the program reads to something other than its default.
const char* const kEveryKey =
    "[Skyvane.General]\n"
    "APPanelXPos=11\nAPPanelYPos=12\nAPPanelWidth=513\nAPPanelHeight=214\n"
    "EFPanelXPos=15\nEFPanelYPos=16\nEFPanelWidth=317\nEFPanelHeight=318\n"
    "SkvWindowXPos=19\nSkvWindowYPos=20\nSkvWindowWidth=121\nSkvWindowHeight=122\n"
    "EfisFontSize=13\nUserZoom=7\nShowKnt=0\nShowMach=1\nShowFt=0\nUseTrueHeadings=1\n"
    "SetTimeOnLoad=0\nCheckUpdates=0\nAutoBrakes=0\nAutoReverseThrust=0\nSpeechOutput=0\n"
    "SpeechRecognition=0\nSpeechVoice=de\nSpeechRate=180\nTrackSampleInterval=30\nAPDirStandardRange=80\nAPMaxBank=25.5\n"
    "APMaxPitch=15.5\nILSEntryDistance=12.5\nApproachEntryAltitude=2000.0\n"
    "ApproachEntryDistance=9.5\nApproachEntryOffsetDeg=30.0\nBaselengthNormal=1.5\n"
    "BaselengthShort=0.8\nBaselengthUltrashort=0.4\nBaselengthStraight=2.0\n"
    "ScreenshotEncoder=PNG\nScreenshotQuality=90.0\nScreenshotThumbnailWidth=160.0\n"
    "ScreenshotThumbnailHeight=120.0\nDisplayLandingEval=1\nTuning=3\nServerPort=40000\n"
    "AddTooltips=0\nPlayNotificationSounds=0\nCompleteStopAfterLandings=0\nStartServer=0\n"
    "MakeTopmost=1\nPreserveFsxSound=1\nFlightplanDir=/home/pilot/plans\n"
    "FlightplanImportDir=/home/pilot/import\nMp3ImportDir=/home/pilot/music\nFsDir=/home/pilot/sim\n"
    "[Skyvane.Flightplan]\nfp_import_dir=/home/pilot/fp\n"
    "[Skyvane.Aircraft]\nac1=Test,T1,100,110,200,80,3,1500,0,3,4,5,15,25\n";

// Keys the file names but LoadAPIni and the start-up reading leave alone (only written).
const char* const kWrittenOnly[] = {"FsDir"};

// Every key of settings_values must have a line in kEveryKey, so a setting added to the program
// fails here until the fixture names it.
TEST_F(SettingsTest, EveryKeyIsReadIntoItsSetting)
{
    put(kEveryKey);
    load();
    // The window size, directories and a few switches are read by this separate function, not by
    // load.
    load_startup_settings(ini_.c_str());
    const auto file_lines = lines_of(kEveryKey);
    for (const auto& [key, now] : settings_values()) {
        std::string in_file;
        // Takes the text after "key=" from a line that starts with it.
        for (const std::string& l : file_lines)
            if (l.rfind(key + "=", 0) == 0) in_file = l.substr(key.size() + 1);
        ASSERT_FALSE(in_file.empty()) << key << " missing from the fixture";
        // Keys that are only written must stay empty after loading.
        if (std::find(std::begin(kWrittenOnly), std::end(kWrittenOnly), key) != std::end(kWrittenOnly))
            EXPECT_EQ(now, "") << key;
        else
            EXPECT_EQ(now, in_file) << key;
    }
    // Spot checks that values land in the globals the rest of the program reads.
    EXPECT_DOUBLE_EQ(maxbank, 25.5);
    EXPECT_DOUBLE_EQ(maxpitch, 15.5);
    EXPECT_FALSE(show_ft);
    EXPECT_TRUE(show_mach);
    EXPECT_TRUE(use_trueheadings);
    EXPECT_EQ(track_sampleinterval, 30);
    EXPECT_EQ(default_port, 40000);  // an unsigned 16-bit port above the signed range
    EXPECT_FLOAT_EQ(static_cast<float>(baselength_short), 0.8f);  // read in single precision
    EXPECT_STREQ(szMp3ImportDir, "/home/pilot/music");
    // No log line containing "Settings file" is written when every value reads.
    EXPECT_TRUE(log_lines("Settings file").empty()) << log_text();
}

TEST_F(SettingsTest, SavedSettingsReadBackTheSame)
{
    put(kEveryKey);
    load();
    load_startup_settings(ini_.c_str());
    // Loading never sets FsDir, so it is set by hand to give save_directory_settings a value.
    std::snprintf(szFsDir, sizeof szFsDir, "%s", "/home/pilot/sim");
    const auto loaded = settings_values();

    // Saved into a new file, read back from defaults.
    const std::string saved = (dir_ / "saved.ini").string();
    // The directory keys and SaveAPIni's keys go into one new file, so reading it back sees both.
    ASSERT_TRUE(save_directory_settings(saved.c_str()));
    SaveAPIni(0, saved.c_str());
    // Back to defaults first, so a value that was not saved shows as its default, not as the
    // loaded one.
    reset_settings_to_defaults();
    // Mode 3 is the mode that loads.
    LoadAPIni(3, saved.c_str());
    load_startup_settings(saved.c_str());
    // FsDir is only written; the others that SaveAPIni does not write keep their defaults.
    const std::map<std::string, bool> not_saved = {
        {"ILSEntryDistance", true}, {"ApproachEntryAltitude", true}, {"ApproachEntryDistance", true},
        {"ApproachEntryOffsetDeg", true}, {"ScreenshotEncoder", true}, {"ScreenshotQuality", true},
        {"ScreenshotThumbnailWidth", true}, {"ScreenshotThumbnailHeight", true},
        {"SkvWindowXPos", true}, {"SkvWindowYPos", true}, {"SkvWindowWidth", true},
        {"SkvWindowHeight", true}, {"Mp3ImportDir", true}, {"FsDir", true}, {"fp_import_dir", true},
        {"SpeechVoice", true},     {"SpeechRate", true}};
    const auto reread = settings_values();
    // The loop compares by position, so it relies on settings_values giving the same order each
    // call.
    ASSERT_EQ(reread.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (not_saved.count(loaded[i].first)) continue;
        EXPECT_EQ(reread[i], loaded[i]) << loaded[i].first;
    }
    // And written the same way a second time: nothing moves.
    platform::profile::forget_all();
    // The saved file as text, before it is saved again.
    const std::string first = [&] {
        std::ifstream in(saved);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    SaveAPIni(0, saved.c_str());
    std::ifstream in(saved);
    std::stringstream again;
    again << in.rdbuf();
    // A second save of unchanged settings gives the same bytes.
    EXPECT_EQ(again.str(), first);
}

TEST_F(SettingsTest, SaveWritesItsKeysInOrderWithTheirNotation)
{
    // The autopilot must exist before app is used; HelicopterModus is written from
    // app->helicopter.
    create_autopilot();
    app->helicopter = 1;
    maxbank = 30.0;
    show_mach = true;
    SaveAPIni(0, ini_.c_str());
    // Destroyed only after the save has written the file.
    destroy_autopilot();
    // Worked example: maxbank 30.0 is written "30.0" with one decimal, show_mach true as 1, and
    // integers plain. Version comes first. Keys SaveAPIni does not write, such as ILSEntryDistance
    // or the window position, are absent.
    const std::string expected =
        "[Skyvane.General]\n"
        "Version=1.5100\nHelicopterModus=1\nAPPanelUP=0\nEFPanelUP=0\nAPPanelXPos=0\nAPPanelYPos=0\n"
        "APPanelWidth=460\nAPPanelHeight=210\nEFPanelXPos=0\nEFPanelYPos=0\nEFPanelWidth=300\n"
        "EFPanelHeight=310\nEfisFontSize=10\nUserZoom=4\nShowKnt=1\nShowMach=1\nShowFt=1\n"
        "SetTimeOnLoad=1\nUseTrueHeadings=0\nCheckUpdates=1\nAutoBrakes=1\nAutoReverseThrust=1\n"
        "SpeechOutput=1\nSpeechRecognition=1\nTrackSampleInterval=10\nAPDirStandardRange=50\n"
        "APMaxBank=30.0\nAPMaxPitch=35.0\nDisplayLandingEval=0\nTuning=5\nAddTooltips=1\n"
        "PlayNotificationSounds=1\nCompleteStopAfterLandings=1\nStartServer=1\nMakeTopmost=0\n"
        "PreserveFsxSound=0\nServerPort=27015\nBaselengthNormal=1.0\nBaselengthShort=0.7\n"
        "BaselengthUltrashort=0.5\nBaselengthStraight=1.0\n";
    EXPECT_EQ(file_text(), expected);
}

// The speech voice and rate are chosen by hand in the file: read, never written by the program, and
// a save leaves the operator's lines as they are.
TEST_F(SettingsTest, SpeechVoiceAndRateAreReadAndLeftAsWritten)
{
    const struct {
        const char* lines;
        const char* voice;
        int rate;
    } cases[] = {
        {"SpeechVoice=en-gb\nSpeechRate=180\n", "en-gb", 180},
        {"SpeechRate=1000\n", "en-us", 140},  // beyond 80..450: the default stays
        {"", "en-us", 140},
    };
    // Each case starts from the defaults en-us and 140, so the last two cases show those defaults
    // untouched.
    for (const auto& c : cases) {
        reset_settings_to_defaults();
        put(std::string("[Skyvane.General]\n") + c.lines);
        load();
        EXPECT_STREQ(speech_voice, c.voice) << c.lines;
        EXPECT_EQ(speech_rate, c.rate) << c.lines;
        create_autopilot();
        ASSERT_TRUE(save_session_settings(ini_.c_str()));
        destroy_autopilot();
        const std::string text = file_text();
        // Each line of the case, the out-of-range rate included, must still be in the saved file
        // unchanged.
        for (const std::string& line : lines_of(c.lines))
            EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " kept in\n" << text;
        // With neither key in the file, the save adds no SpeechVoice line.
        if (!*c.lines) EXPECT_EQ(text.find("SpeechVoice"), std::string::npos) << "never written";
    }
}

// The reading rule, key by key: what a value in the file does to the setting.
TEST_F(SettingsTest, ReadingRule)
{
    struct {
        const char* what;
        const char* line;       // in [Skyvane.General]; empty: the key is missing
        const char* key;
        const char* before;     // the setting before loading, as the file would hold it
        const char* expected;   // after loading
        bool logged;            // named in the session log as unreadable
    } cases[] = {
        {"switch 1 is on", "ShowMach=1", "ShowMach", "0", "1", false},
        {"switch 2 is off", "ShowFt=2", "ShowFt", "1", "0", false},
        {"switch -1 is off", "ShowFt=-1", "ShowFt", "1", "0", false},
        {"switch in hexadecimal", "ShowMach=0x1", "ShowMach", "0", "1", false},
        {"switch in octal", "ShowMach=01", "ShowMach", "0", "1", false},
        {"\"Empty\" keeps the setting", "ShowFt=Empty", "ShowFt", "0", "0", false},
        {"empty value keeps the setting", "ShowFt=", "ShowFt", "0", "0", false},
        {"blanks around the value", "UserZoom=  6  ", "UserZoom", "4", "6", false},
        {"integer in hexadecimal", "TrackSampleInterval=0x1E", "TrackSampleInterval", "10", "30", false},
        {"integer in octal", "TrackSampleInterval=010", "TrackSampleInterval", "10", "8", false},
        {"negative integer", "APPanelXPos=-1200", "APPanelXPos", "0", "-1200", false},
        {"integer beyond 16 bits", "APPanelXPos=40000", "APPanelXPos", "0", "0", true},
        {"switch beyond 16 bits", "ShowFt=65537", "ShowFt", "1", "1", true},
        {"zoom outside its steps", "UserZoom=9", "UserZoom", "4", "4", true},
        {"port at its top", "ServerPort=65535", "ServerPort", "27015", "65535", false},
        {"port beyond 16 bits", "ServerPort=65536", "ServerPort", "27015", "27015", true},
        {"port 0", "ServerPort=0", "ServerPort", "27015", "27015", true},
        {"text instead of a switch", "AutoBrakes=yes", "AutoBrakes", "1", "1", true},
        {"number with trailing text", "TrackSampleInterval=15s", "TrackSampleInterval", "10", "10", true},
        {"octal digit out of range", "TrackSampleInterval=09", "TrackSampleInterval", "10", "10", true},
        {"decimal number", "APMaxBank=27.5", "APMaxBank", "45.0", "27.5", false},
        {"decimal with exponent", "APMaxPitch=2e1", "APMaxPitch", "35.0", "20.0", false},
        {"decimal with unit", "APMaxBank=25deg", "APMaxBank", "45.0", "45.0", true},
        {"not a number", "APMaxBank=nan", "APMaxBank", "45.0", "45.0", true},
        {"infinite", "APMaxBank=inf", "APMaxBank", "45.0", "45.0", true},
        {"beyond single precision", "APMaxBank=1e40", "APMaxBank", "45.0", "45.0", true},
        {"text cut to its length", "ScreenshotEncoder=PNGX", "ScreenshotEncoder", "JPG", "PNG", false},
        {"CheckUpdates missing turns it on", "", "CheckUpdates", "0", "1", false},
        {"CheckUpdates empty keeps it off", "CheckUpdates=", "CheckUpdates", "0", "0", false},
        {"other switch missing keeps it off", "", "AutoBrakes", "0", "0", false},
    };
    // A separate file sets each case's starting value, so the key can start away from its default.
    const std::string before = (dir_ / "before.ini").string();
    // Worked examples: ShowFt=2 reads as off, since only 1 is on. 0x1E reads as 30 and 010 as 8,
    // but 09 is refused. APPanelXPos=40000 and ServerPort=65536 or 0 are refused and logged, while
    // ServerPort=65535 is taken. ScreenshotEncoder=PNGX is cut to PNG without a log line.
    for (const auto& c : cases) {
        // The setting's value before loading, set through a file of its own.
        reset_settings_to_defaults();
        // Written with a plain stream, outside platform::profile.
        std::ofstream(before) << "[Skyvane.General]\n" << c.key << "=" << c.before << "\n";
        // Called after that outside write and before the profile functions read the file.
        platform::profile::forget(before);
        LoadAPIni(3, before.c_str());
        put(std::string("[Skyvane.General]\n") + c.line + "\n");
        // Confirms the starting value took, so an unchanged value after loading means the line
        // kept it.
        ASSERT_EQ(value(c.key), c.before) << c.what;
        // Lines already naming the key are counted first, so only this load's complaint is
        // compared.
        const auto logged_before = log_lines(std::string(c.key) + "=").size();
        load();
        EXPECT_EQ(value(c.key), c.expected) << c.what;
        EXPECT_EQ(log_lines(std::string(c.key) + "=").size() - logged_before, c.logged ? 1u : 0u) << c.what;
    }
}

TEST_F(SettingsTest, MissingFileKeepsDefaultsAndSaysSoOnce)
{
    load();
    // A missing file changes no setting.
    EXPECT_EQ(settings_values(), values_at_start);
    EXPECT_EQ(log_lines("not found").size(), 1u) << log_text();
    EXPECT_EQ(log_lines("Error. No aircraft defined in skyvane.ini").size(), 1u);
    // The built-in definitions are in the new file, numbered from ac1, and in use at the next load.
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.Aircraft", "ac1").value_or(""),
              builtin_aircraft[0].definition);
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.Aircraft", "ac20").value_or(""),
              builtin_aircraft[19].definition);
    // Numbering starts at ac1; ac0 is not written.
    EXPECT_FALSE(platform::profile::read(ini_, "Skyvane.Aircraft", "ac0"));
    // The built-ins are written at this load but not read, so A321 is not yet defined.
    EXPECT_FALSE(ac_defined("A321"));
    load();
    // At the second load, slot n holds builtin_aircraft[n - 1], for ac1 to ac20.
    for (int n = 1; n <= 20; ++n) EXPECT_STREQ(aircrafts[n].model, builtin_aircraft[n - 1].model) << n;
    EXPECT_EQ(log_lines("Error. No aircraft defined").size(), 1u);  // not again
    // The file exists now, so "not found" is not said again.
    EXPECT_EQ(log_lines("not found").size(), 1u);
    EXPECT_FALSE(platform::profile::read(ini_, "Skyvane.Aircraft", "ac21"));  // nothing added twice
}

TEST_F(SettingsTest, EmptyFileKeepsDefaults)
{
    put("");
    load();
    EXPECT_EQ(settings_values(), values_at_start);
    // An empty file is read, not reported as unreadable; it only lacks aircraft.
    EXPECT_TRUE(log_lines("could not read").empty());
    EXPECT_EQ(log_lines("Error. No aircraft defined").size(), 1u);
}

TEST_F(SettingsTest, UnreadableFileIsLeftAlone)
{
    std::filesystem::create_directories(ini_);  // a directory where the file should be
    maxbank = 30.0;
    // Load and save both meet a directory where the file should be.
    load();
    SaveAPIni(0, ini_.c_str());
    // Nothing could be read, so the value set before loading stays.
    EXPECT_DOUBLE_EQ(maxbank, 30.0);
    // The save does not replace the directory with a file.
    EXPECT_TRUE(std::filesystem::is_directory(ini_));
    // One log line covers load and save together.
    EXPECT_EQ(log_lines("cannot be read").size(), 1u) << log_text();
}

TEST_F(SettingsTest, GarbageValuesKeepDefaultsSaidOnceAndSurviveSaving)
{
    const std::string text =
        "; my notes\n"
        "[Skyvane.General]\n"
        "APMaxBank=steep\n"
        "ShowFt=feet\n"
        "UserZoom=\x01\x02\n"
        "MyOwnKey=kept as it is\n"
        "APMaxPitch=20.0\n"
        "[Skyvane.Aircraft]\n"
        "ac1=Test,T1,100,110,200,80,3,1500,0,3,4,5,15,25\n"
        "ac2=Broken,B1,fast,110,200,80,3\n"
        "ac3=too,short\n";
    put(text);
    load();
    // Each unreadable value leaves its default: maxbank 45.0, show_ft on, zoom 4. The readable
    // APMaxPitch beside them is taken.
    EXPECT_DOUBLE_EQ(maxbank, 45.0);
    EXPECT_TRUE(show_ft);
    EXPECT_EQ(userzoom, 4);
    EXPECT_DOUBLE_EQ(maxpitch, 20.0);
    EXPECT_STREQ(aircrafts[1].model, "T1");
    // ac2 has a word for its take-off speed, so its slot stays empty.
    EXPECT_STREQ(aircrafts[2].model, "");
    const auto said = log_lines("could not read");
    // All unreadable entries share one log line.
    ASSERT_EQ(said.size(), 1u) << log_text();
    // Printable values are looked for quoted after their key; for UserZoom, whose value is control
    // bytes, only the key is looked for.
    for (const char* key : {"APMaxBank=\"steep\"", "ShowFt=\"feet\"", "UserZoom", "ac2", "ac3"})
        EXPECT_NE(said[0].find(key), std::string::npos) << key << " in " << said[0];

    // The save must keep each line it could not read, and the comment and unknown key, as written.
    SaveAPIni(0, ini_.c_str());
    const auto after = lines_of(file_text());
    for (const char* line : {"; my notes", "APMaxBank=steep", "ShowFt=feet", "UserZoom=\x01\x02",
                             "MyOwnKey=kept as it is", "ac2=Broken,B1,fast,110,200,80,3", "ac3=too,short"})
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
    // A readable value the session left alone comes back in the same notation.
    EXPECT_NE(std::find(after.begin(), after.end(), "APMaxPitch=20.0"), after.end());
    // Built-ins went above the unreadable lines, not over them.
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.Aircraft", "ac4").value_or(""),
              builtin_aircraft[0].definition);

    // A setting the program changed during the session replaces the unreadable text.
    maxbank = 33.0;
    // maxbank now differs from what loading left, so its line is rewritten, while ShowFt,
    // unchanged, keeps "feet".
    SaveAPIni(0, ini_.c_str());
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "APMaxBank").value_or(""), "33.0");
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "ShowFt").value_or(""), "feet");
}

// Limits written into the file by hand beyond their plausible range are taken at the range's end
// and said; no value beyond it is written back, whoever set it.
TEST_F(SettingsTest, LimitsBeyondTheirRangeAreKeptInItAndNeverSaved)
{
    const struct {
        const char* line;
        double* setting;
        double expected;
        const char* said;
    } cases[] = {
        {"APMaxBank=-45.0", &maxbank, 1.0, "APMaxBank limited to 1."},
        {"APMaxBank=1000", &maxbank, 60.0, "APMaxBank limited to 60."},
        {"APMaxPitch=89", &maxpitch, 45.0, "APMaxPitch limited to 45."},
        {"APMaxBank=25.5", &maxbank, 25.5, nullptr},
    };
    // Worked example: -45.0 is taken as 1.0, 1000 as 60.0, and an APMaxPitch of 89 as 45.0, each
    // with one log line. 25.5 lies inside the range and is taken as written.
    for (const auto& c : cases) {
        put(std::string("[Skyvane.General]\n") + c.line + "\n");
        load();
        EXPECT_DOUBLE_EQ(*c.setting, c.expected) << c.line;
        if (c.said) {
            EXPECT_EQ(log_lines(c.said).size(), 1u) << c.line << "\n" << log_text();
        }
    }
    // Three in all: the in-range case adds none.
    EXPECT_EQ(log_lines("limited to").size(), 3u) << "a value in range is not said\n" << log_text();
    maxbank = -45.0;  // set by some other path in the session
    // The save applies the same range, so -45.0 goes out as 1.0.
    SaveAPIni(0, ini_.c_str());
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "APMaxBank").value_or(""), "1.0");
}

TEST_F(SettingsTest, RepeatedSectionsReadTheFirstAndKeepTheRest)
{
    put("[Skyvane.General]\nAPMaxBank=30.0\n[skyvane.general]\nAPMaxBank=10.0\nAPMaxPitch=12.0\n"
        "[Skyvane.Aircraft]\nac1=Test,T1,100,110,200,80,3,1500,0,3,4,5,15,25\n"
        "[SKYVANE.AIRCRAFT]\nac1=Other,T2,100,110,200,80,3,1500,0,3,4,5,15,25\n");
    // Section names match regardless of case, so [skyvane.general] is read as a repeat of
    // [Skyvane.General].
    load();
    // A key in both sections takes the first one's value; a key only in the repeat is still found
    // there.
    EXPECT_DOUBLE_EQ(maxbank, 30.0);
    EXPECT_DOUBLE_EQ(maxpitch, 12.0);  // found in the repeated section
    // For aircraft too, the first section's ac1 wins.
    EXPECT_STREQ(aircrafts[1].model, "T1");
    maxbank = 31.0;
    SaveAPIni(0, ini_.c_str());
    const auto after = lines_of(file_text());
    // The save rewrites the key in the first section, directly under its header.
    EXPECT_EQ(after[1], "APMaxBank=31.0");
    // The repeated sections and their lines stay unchanged.
    EXPECT_NE(std::find(after.begin(), after.end(), "[skyvane.general]"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "APMaxBank=10.0"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "ac1=Other,T2,100,110,200,80,3,1500,0,3,4,5,15,25"), after.end());
}

// The shipped file cut anywhere: the program starts, and every line it had is still there.
TEST_F(SettingsTest, TruncatedFileLoadsWhatIsWholeAndLosesNothing)
{
    // Read in binary so the file's bytes, line endings included, stay as they are.
    std::ifstream in(SKYVANE_TEST_SOURCE_DIR "/data/skyvane.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string shipped = ss.str();
    ASSERT_GT(shipped.size(), 1000u);
    // A step of 61 bytes makes cuts fall inside lines as well as between them.
    for (std::size_t cut = 0; cut < shipped.size(); cut += 61) {
        const std::string text = shipped.substr(0, cut);
        put(text);
        reset_settings_to_defaults();
        load();
        // Slots are read only when ac1 exists; a cut that keeps ac1 whole also keeps the C172 line
        // of slot 0.
        const bool has_ac1 = text.find("\nac1=Boeing 747-100,B741,160,160,280,150,10,2800,0,3,4,12,14,31,5\n") !=
                             std::string::npos;
        if (has_ac1) {
            EXPECT_STREQ(aircrafts[0].model, "C172") << "cut at " << cut;
            EXPECT_DOUBLE_EQ(aircrafts[0].takeoff_speed, 55) << "cut at " << cut;
        }
        // The lines of the cut file are all still there, in their order; an aircraft line cut
        // after its seventh field is completed (it starts with what was there).
        const auto before = lines_of(text), after = lines_of(file_text());
        // i walks the original lines. A saved line that equals the next one, or for an ac line
        // begins with it, advances i, so the old lines must appear in order.
        std::size_t i = 0;
        for (const std::string& l : after)
            if (i < before.size() && (l == before[i] || (before[i].starts_with("ac") && l.starts_with(before[i]))))
                ++i;
        EXPECT_EQ(i, before.size()) << "cut at " << cut << ": line " << (i < before.size() ? before[i] : "");
    }
}

TEST_F(SettingsTest, ShippedFileLoadsAsItIsWithoutChange)
{
    std::filesystem::copy_file(SKYVANE_TEST_SOURCE_DIR "/data/skyvane.ini", ini_);
    const std::string shipped = file_text();
    load();
    load_startup_settings(ini_.c_str());
    EXPECT_EQ(file_text(), shipped);  // nothing to complete, every built-in model defined
    EXPECT_TRUE(log_lines("Settings file").empty()) << log_text();
    EXPECT_TRUE(log_lines("Message box").empty()) << log_text();
    // Slots 0 to 2 as the shipped file tunes them; B741's derivative 5 comes from its fifteenth
    // field.
    struct {
        int slot;
        const char* model;
        double takeoff, bank, climb, throttle, flare, speedzero;
        bool heli;
        double climb_derivative;
    } tuned[] = {{0, "C172", 55, 2, 4, 8, 15, 2, false, 1},
                 {1, "B741", 160, 3, 4, 12, 14, 31, false, 5},
                 {2, "B06", 5, 1, 4, 5, 15, 25, true, 1}};
    for (const auto& t : tuned) {
        const AIRCRAFT& a = aircrafts[t.slot];
        EXPECT_STREQ(a.model, t.model);
        EXPECT_EQ(a.takeoff_speed, t.takeoff) << t.model;
        EXPECT_EQ(a.bank_proportional, t.bank) << t.model;
        EXPECT_EQ(a.climbpitch_proportional, t.climb) << t.model;
        EXPECT_EQ(a.throttle_proportional, t.throttle) << t.model;
        EXPECT_EQ(a.flareheight, t.flare) << t.model;
        EXPECT_EQ(a.speedzeroheight, t.speedzero) << t.model;
        EXPECT_EQ(a.climbpitch_derivative, t.climb_derivative) << t.model;
        EXPECT_EQ(a.isheli, t.heli) << t.model;
    }
    // Every built-in model is already in the shipped file, which is why load adds nothing.
    for (const BuiltinAircraft& b : builtin_aircraft) EXPECT_TRUE(ac_defined(b.model)) << b.model;
    // Its general keys hold the defaults.
    for (const auto& [key, v] : settings_values()) {
        if (key == "SkvWindowWidth" || key == "SkvWindowHeight") continue;  // raised to their minimum
        const auto start = std::find_if(values_at_start.begin(), values_at_start.end(),
                                        [&](const auto& p) { return p.first == key; });
        // start is not checked against end, because both lists come from settings_values and hold
        // the same keys.
        EXPECT_EQ(v, start->second) << key;
    }
}

// The shutdown's save is one replacement of the file: killed between two, a session was half
// saved. A directory longer than its setting holds is not taken cut, and the save leaves its
// line as the user wrote it.
TEST_F(SettingsTest, TheSessionIsSavedInOneReplacementAndLongDirectoriesAreKept)
{
    const std::string long_dir = "/" + std::string(300, 'd');
    put("[Skyvane.General]\nFlightplanDir=" + long_dir + "\nAPMaxBank=30.0\n");
    // Start-up keys first: FlightplanDir's 301 characters do not fit, so the setting stays empty.
    load_startup_settings(ini_.c_str());
    load();
    EXPECT_STREQ(szFlightplanDir, "");
    int renames = 0;
    // The default file operations, with rename wrapped only to count its calls.
    platform::profile::FileIo io = platform::profile::default_file_io();
    io.rename = [&renames](const char* from, const char* to) {
        ++renames;
        return ::rename(from, to);
    };
    platform::profile::set_file_io(io);
    maxbank = 20.0;
    std::snprintf(szFlightplanImportDir, sizeof szFlightplanImportDir, "%s", "/plans/import");
    ASSERT_TRUE(save_session_settings(ini_.c_str()));
    // The whole session save goes through a single rename.
    EXPECT_EQ(renames, 1);
    // The long line survives the save unchanged.
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "FlightplanDir").value_or(""), long_dir);
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "FlightplanImportDir").value_or(""), "/plans/import");
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "APMaxBank").value_or(""), "20.0");
}

TEST_F(SettingsTest, InterruptedSaveLeavesTheOldFile)
{
    put("[Skyvane.General]\nAPMaxBank=30.0\n; mine\n");
    const std::string old_text = file_text();
    maxbank = 20.0;
    // A full save is longer than each budget, so every attempt fails partway: at once, after 1,
    // after 100 and after 500 bytes.
    for (std::size_t budget : {0u, 1u, 100u, 500u}) {
        std::size_t left = budget;
        platform::profile::FileIo io = platform::profile::default_file_io();
        // Passes on at most the remaining budget as a short write, then fails with ENOSPC.
        io.write = [&left](int fd, const void* data, std::size_t size) -> ssize_t {
            if (left == 0) {
                errno = ENOSPC;
                return -1;
            }
            const std::size_t n = std::min(left, size);
            left -= n;
            return ::write(fd, data, n);
        };
        platform::profile::set_file_io(io);
        SaveAPIni(0, ini_.c_str());
        // A failed save leaves the old file in place, comment included.
        EXPECT_EQ(file_text(), old_text) << budget;
    }
    // One log line per failed save.
    EXPECT_EQ(log_lines("could not be written").size(), 4u);
    // The failing hook stays installed until it is replaced here.
    platform::profile::set_file_io(platform::profile::default_file_io());
    SaveAPIni(0, ini_.c_str());
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "APMaxBank").value_or(""), "20.0");
}

TEST_F(SettingsTest, StartupKeysAndDirectories)
{
    const std::string long_dir = "/" + std::string(300, 'd');
    put("[Skyvane.General]\nSkvWindowWidth=10\nSkvWindowHeight=5\nFlightplanDir=" + long_dir +
        "\nMakeTopmost=1\nStartServer=0\n");
    load_startup_settings(ini_.c_str());
    // Worked example: a width of 10 and a height of 5 are raised to 50 and 20.
    EXPECT_EQ(fwwidth, 50);
    EXPECT_EQ(fwheight, 20);
    EXPECT_EQ(std::string(szFlightplanDir), "") << "too long to hold: not taken cut";
    EXPECT_TRUE(maketopmost);
    EXPECT_FALSE(startserver);

    std::snprintf(szFsDir, sizeof szFsDir, "%s", "/sim");
    std::snprintf(szFlightplanImportDir, sizeof szFlightplanImportDir, "%s", "/imports");
    // Writes FsDir and FlightplanImportDir.
    ASSERT_TRUE(save_directory_settings(ini_.c_str()));
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "FsDir").value_or(""), "/sim");
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "FlightplanImportDir").value_or(""), "/imports");
    EXPECT_EQ(platform::profile::read(ini_, "Skyvane.General", "FlightplanDir").value_or(""), long_dir)
        << "the user's line stays as it was";
}

TEST_F(SettingsTest, OptionsWriteOneKeyAtOnce)
{
    put("[Skyvane.General]\nAutoBrakes=1\n; end\n");
    autobrakes = false;
    // The name "autobrakes" rewrites the AutoBrakes line and nothing else in the file.
    EXPECT_TRUE(write_setting("autobrakes", ini_.c_str()));
    EXPECT_EQ(file_text(), "[Skyvane.General]\nAutoBrakes=0\n; end\n");
    // An unknown name writes nothing and returns false.
    EXPECT_FALSE(write_setting("NoSuchKey", ini_.c_str()));
}

TEST_F(SettingsTest, ShippedFileInstalledOnlyWhereThereIsNone)
{
    // With no file at ini_, the shipped file is installed and loads.
    ASSERT_TRUE(install_default_settings(ini_.c_str()));
    load();
    EXPECT_STREQ(aircrafts[1].model, "B741");
    put("[Skyvane.General]\n");
    // An existing file, even a bare header, is not replaced.
    EXPECT_FALSE(install_default_settings(ini_.c_str()));
    EXPECT_EQ(file_text(), "[Skyvane.General]\n");
}

TEST_F(SettingsTest, OnlyModeThreeLoads)
{
    put("[Skyvane.General]\nAPMaxBank=20.0\n");
    // Mode 1 reads nothing: maxbank keeps 45.0, and the file gets no built-ins either.
    LoadAPIni(1, ini_.c_str());
    EXPECT_DOUBLE_EQ(maxbank, 45.0);
    EXPECT_EQ(file_text(), "[Skyvane.General]\nAPMaxBank=20.0\n");
}

}  // namespace

namespace {

// Files put together from valid and broken pieces at random (seeded): loading never fails,
// loading what was saved gives the same settings, saving again changes nothing, and every line
// that is no key of the program's survives.
TEST_F(SettingsTest, RandomFilesLoadAndSaveSafely)
{
    // A fixed seed, so every run builds the same sixty files.
    std::mt19937 rng(20261212);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    std::vector<std::string> names;
    for (const auto& [key, v] : settings_values()) names.push_back(key);
    // Besides real slots, ac640 and ac-1 lie outside the range, and Unknown is no key at all.
    for (int n : {0, 1, 2, 5, 639, 640, -1}) names.push_back("ac" + std::to_string(n));
    names.push_back("Unknown");
    // Readable values, values the reading rule refuses, over-long texts, control bytes, text that
    // looks like a key or section, and whole, short and broken aircraft lines.
    const std::vector<std::string> values = {
        "", "Empty", "1", "2", "0", "-1", "0x10", "017", "09", "45.5", "1e40", "nan", "garbage", "  7  ",
        std::string(300, '9'), std::string(600, 'x'), "\x01\x7f\xff", "a=b", "[x]",
        "Test,ABC,100,110,200,80,3", "T,B738,180,180,280,155,8,1500,0,0", "T,X,1,2,3,4,5,6,0,1,2,3,4,5", "T,,1",
        ",,,,,,,,,,,,,,", "T,X,99999999999,1,2,3,4"};
    // Exact and other-cased headers of the program's sections, a foreign one, a cut one and an
    // empty one.
    const std::vector<std::string> sections = {"[Skyvane.General]", "[skyvane.general]", "[Skyvane.Aircraft]",
                                               "[SKYVANE.AIRCRAFT]", "[Skyvane.Flightplan]", "[Other]",
                                               "[Skyvane.Gen", "[]"};
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const int lines = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < lines; ++i) {
            // Header, comment, loose text and blank line take one draw in eight each; the other
            // half are key lines, one in five with blanks around "=".
            switch (rng() % 8) {
                case 0: text += pick(sections); break;
                case 1: text += "; comment " + std::to_string(i); break;
                case 2: text += "no key here " + std::to_string(i); break;
                case 3: text += ""; break;
                default: text += pick(names) + (rng() % 5 ? "=" : " = ") + pick(values); break;
            }
            // One line in ten ends with CR LF.
            text += rng() % 10 ? "\n" : "\r\n";
        }
        // One file in three is cut at a random byte, possibly mid-line.
        if (rng() % 3 == 0) text.resize(rng() % (text.size() + 1));  // cut anywhere
        put(text);
        reset_settings_to_defaults();
        load();
        load_startup_settings(ini_.c_str());
        SaveAPIni(0, ini_.c_str());
        const std::string saved = file_text();
        const auto after = lines_of(saved);
        for (const std::string& l : lines_of(text)) {
            const std::string bare = l.ends_with("\r") ? l.substr(0, l.size() - 1) : l;
            // The save may rewrite key lines, so only lines without "=" must survive, with or
            // without their CR.
            if (bare.find('=') != std::string::npos) continue;  // a key line may be rewritten
            EXPECT_NE(std::find_if(after.begin(), after.end(),
                                   [&](const std::string& a) { return a == l || a == bare || a == bare + "\r"; }),
                      after.end())
                << "round " << round << " lost: " << l;
        }
        const auto settings = settings_values();
        reset_settings_to_defaults();
        load();
        load_startup_settings(ini_.c_str());
        // Loading the saved file must give the same settings, start-up keys included.
        EXPECT_TRUE(settings_values() == settings) << "round " << round << ": loading what was saved differs";
        SaveAPIni(0, ini_.c_str());
        // A second save of those settings must leave the bytes alone.
        EXPECT_TRUE(file_text() == saved) << "round " << round << ": saving again changed the file";
    }
}

}  // namespace
