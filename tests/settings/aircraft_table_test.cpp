/*
 * Checks how aircraft definition lines become AIRCRAFT records, and how loading the settings file
 * treats the aircraft section. The first tests call parse_aircraft_definition directly. They check
 * that fields are read by position, that absent or non-positive tuning values get defaults, and
 * that unreadable lines are refused. They also check that an optional flag and an optional
 * completed line report what was filled in. The fixture tests write a file with put, call load,
 * then look at the file through platform::profile::read and at the aircrafts table, whose index is
 * the number after "ac". They pin down when a completed line is written back and where built-in
 * definitions are appended.
 */
#include "settings_fixture.h"

#include <cstring>

namespace {

TEST(AircraftDefinition, FieldsAndDefaults)
{
    // Fields 8 to 15 are, in order: take-off climb, a helicopter flag, the bank, climb-pitch and
    // throttle gains, flare and speed-zero heights, and the climb derivative gain.
    struct {
        const char* what;
        const char* value;
        double climb;
        bool heli;
        double bank, pitch, throttle, flare, speedzero;
        bool completed;
        // Set to 1 so only cases with a fifteenth field need to name it; the empty and zero cases
        // show the parser gives 1 as well.
        double derivative = 1;
    } cases[] = {
        {"all fourteen fields", "T,X1,80,95,110,75,2,600,0,2,3,8,9,11", 600, false, 2, 3, 8, 9, 11, false},
        {"seven fields: defaults", "T,X1,80,95,110,75,2", 1500, false, 3, 4, 5, 15, 25, true},
        {"helicopter model is a helicopter", "T,helicopter,5,40,80,1,2", 1500, true, 3, 4, 5, 15, 25, true},
        {"R22 is a helicopter", "T,R22,5,40,80,1,2", 1500, true, 3, 4, 5, 15, 25, true},
        {"any non-zero number is a helicopter", "T,X1,5,40,80,1,2,500,7,3,4,5,15,25", 500, true, 3, 4, 5, 15, 25,
         false},
        {"B738 without bank gain", "T,B738,180,180,280,155,8,1500,0", 1500, false, 7, 4, 5, 15, 25, true},
        {"B738 with bank gain 0", "T,B738,180,180,280,155,8,1500,0,0,4,5,25,50", 1500, false, 5, 4, 5, 25, 50,
         false},
        {"B744 without bank gain", "T,B744,200,200,280,155,10", 1500, false, 10, 4, 5, 15, 25, true},
        {"A346 without bank gain", "T,A346,200,200,280,155,10", 1500, false, 10, 4, 5, 15, 25, true},
        {"E300 without bank gain", "T,E300,80,70,130,70,2", 1500, false, 1, 4, 5, 15, 25, true},
        {"LJ45 without bank gain", "T,LJ45,180,170,280,125,6", 1500, false, 5, 4, 5, 15, 25, true},
        {"gains and heights of 0 or less", "T,X1,80,95,110,75,2,600,0,0,-1,0,0,0", 600, false, 5, 4, 5, 15, 25,
         false},
        {"empty field keeps its place", "T,X1,80,95,110,75,2,,0,2,3,8,9,11", 1500, false, 2, 3, 8, 9, 11, true},
        {"blanks around fields", " T , X1 , 80 , 95 , 110 , 75 , 2 , 600 ", 600, false, 3, 4, 5, 15, 25, true},
        {"fraction dropped", "T,X1,80.7,95,110,75,2.5,600.9,0,2,3,8,9,11", 600, false, 2, 3, 8, 9, 11, false},
        {"climb derivative gain", "T,X1,80,95,110,75,2,600,0,2,3,8,9,11,5", 600, false, 2, 3, 8, 9, 11, false, 5},
        {"empty derivative gain", "T,X1,80,95,110,75,2,600,0,2,3,8,9,11,", 600, false, 2, 3, 8, 9, 11, false},
        {"derivative gain of 0", "T,X1,80,95,110,75,2,600,0,2,3,8,9,11,0", 600, false, 2, 3, 8, 9, 11, false},
        {"fields beyond 15 ignored", "T,X1,80,95,110,75,2,600,0,2,3,8,9,11,7,x", 600, false, 2, 3, 8, 9, 11, false,
         7},
    };
    // Worked example: "T,X1,80,95,110,75,2" ends after seven fields, so it gets climb 1500, bank
    // 3, pitch 4, throttle 5, flare 15, speed-zero 25 and completed true. The same line with model
    // B738, B744, E300 or LJ45 gets bank 7, 10, 1 or 5 instead. A bank of 0 given in a full line
    // becomes 5 and leaves completed false.
    for (const auto& c : cases) {
        AIRCRAFT a;
        // Starts as the opposite of the expected flag, so the check only passes if the parser
        // writes the flag.
        bool completed = !c.completed;
        // Fractions such as 600.9 are cut to 600 and blanks around fields are skipped; an empty
        // field takes its default and sets completed, as a missing one does.
        ASSERT_TRUE(parse_aircraft_definition(c.value, a, &completed)) << c.what;
        EXPECT_EQ(a.takeoff_climb, c.climb) << c.what;
        EXPECT_EQ(a.isheli, c.heli) << c.what;
        EXPECT_EQ(a.bank_proportional, c.bank) << c.what;
        EXPECT_EQ(a.climbpitch_proportional, c.pitch) << c.what;
        EXPECT_EQ(a.throttle_proportional, c.throttle) << c.what;
        EXPECT_EQ(a.flareheight, c.flare) << c.what;
        EXPECT_EQ(a.speedzeroheight, c.speedzero) << c.what;
        EXPECT_EQ(a.climbpitch_derivative, c.derivative) << c.what;
        EXPECT_EQ(completed, c.completed) << c.what;
    }
    // The first seven fields map in order to title, model, take-off, approach-entry, cruising and
    // minimum speeds, and holding leg; the flag argument may be left out.
    AIRCRAFT a;
    ASSERT_TRUE(parse_aircraft_definition("Boeing 737-800,B738,180,170,280,155,8", a));
    EXPECT_STREQ(a.title, "Boeing 737-800");
    EXPECT_STREQ(a.model, "B738");
    EXPECT_EQ(a.takeoff_speed, 180);
    EXPECT_EQ(a.approach_entry_speed, 170);
    EXPECT_EQ(a.cruising_speed, 280);
    EXPECT_EQ(a.minimum_speed, 155);
    EXPECT_EQ(a.holdingbase_leg, 8);
}

TEST(AircraftDefinition, UnreadableDefinitions)
{
    // Each line is refused: a required field is empty or not a whole number, a later field is a
    // word, or a number overflows.
    const char* cases[] = {
        "",
        "garbage",
        "T,X1,80,95,110,75",           // six fields
        ",X1,80,95,110,75,2",          // no title
        "T,,80,95,110,75,2",           // no model
        "T,X1,,95,110,75,2",           // no take-off speed
        "T,X1,fast,95,110,75,2",       // a word for a speed
        "T,X1,80,95,110,75,2,600,0,x", // a word for a gain
        "T,X1,80kt,95,110,75,2",       // a unit after the number
        "T,X1,99999999999,95,110,75,2",
        "T,X1,80,95,110,75,2,600,0,2,3,8,9,11,damped", // a word for the derivative gain
    };
    for (const char* c : cases) {
        AIRCRAFT a;
        // A non-zero pattern first, so the empty model checked below shows a refused line still
        // clears the model.
        std::memset(&a, 0x55, sizeof a);
        EXPECT_FALSE(parse_aircraft_definition(c, a)) << c;
        EXPECT_STREQ(a.model, "") << c;
    }
    AIRCRAFT a;
    // A null text is refused, not read.
    EXPECT_FALSE(parse_aircraft_definition(nullptr, a));
}

TEST(AircraftDefinition, LongTextsAreCutInTheRecordOnly)
{
    // Both texts are far longer than the record's fixed buffers.
    const std::string title(500, 't'), model(700, 'm');
    AIRCRAFT a;
    std::string line;
    bool completed = false;
    // The fourth argument receives the completed definition line as text.
    ASSERT_TRUE(parse_aircraft_definition((title + "," + model + ",1,2,3,4,5").c_str(), a, &completed, &line));
    // Title and model are cut to their buffer size less one byte for the terminator.
    EXPECT_EQ(std::strlen(a.title), sizeof a.title - 1);
    EXPECT_EQ(std::strlen(a.model), sizeof a.model - 1);
    EXPECT_TRUE(completed);
    // The full texts stay, and fields eight to fourteen get the defaults 1500,0,3,4,5,15,25.
    EXPECT_EQ(line, title + "," + model + ",1,2,3,4,5,1500,0,3,4,5,15,25");  // nothing of the user's lost
    // A derivative gain given after missing fields stays in the completed line.
    ASSERT_TRUE(parse_aircraft_definition("T,X1,1,2,3,4,5,,,,,,,,5", a, &completed, &line));
    EXPECT_TRUE(completed);
    // Fields eight to fourteen were empty, so each takes its default, and the 5 keeps its
    // fifteenth place.
    EXPECT_EQ(line, "T,X1,1,2,3,4,5,1500,0,3,4,5,15,25,5");
}

// ac5 stops after seven fields and is completed in the file; ac1 and ac6 are whole.
TEST_F(SettingsTest, IncompleteDefinitionIsCompletedInTheFile)
{
    put("[Skyvane.Aircraft]\n; comment\nac1=Full,F1,1,2,3,4,5,6,0,1,2,3,4,5\n"
        "ac5=Test,ABC,100,110,200,80,3\nac6=B,B738,180,180,280,155,8,1500,0,0,4,5,25,50\n");
    load();
    // The completed text replaces ac5's value, with the same defaults the parser uses.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac5").value_or(""),
              "Test,ABC,100,110,200,80,3,1500,0,3,4,5,15,25");
    // A gain given too small is replaced in the table, not in the file.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac6").value_or(""),
              "B,B738,180,180,280,155,8,1500,0,0,4,5,25,50");
    // The table holds 5, the replacement for a bank gain of 0.
    EXPECT_EQ(aircrafts[6].bank_proportional, 5);
    // A single log line counts the completed aircraft, here only ac5.
    EXPECT_EQ(log_lines("were added for 1 aircrafts").size(), 1u) << log_text();
    // The rewrite keeps the user's comment in the second line.
    EXPECT_EQ(lines_of(file_text())[1], "; comment");
    // Built-ins follow the highest key, ac6 (B738 is defined).
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac7").value_or(""), builtin_aircraft[0].definition);
    // builtin_aircraft[0] lands at ac7 but builtin_aircraft[19] at ac25, not ac26, because the
    // B738 built-in is skipped.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac25").value_or(""), builtin_aircraft[19].definition);
}

// ac0 and ac2 are present but ac1 is not.
TEST_F(SettingsTest, WithoutAc1NoAircraftIsReadAndNothingIsOverwritten)
{
    put("[Skyvane.Aircraft]\nac0=Zero,Z0,1,2,3,4,5,6,0,1,2,3,4,5\nac2=Two,A321,1,2,3,4,5,6,0,1,2,3,4,5\n");
    load();
    // Without ac1 no slot is read, ac0 and ac2 included.
    for (const AIRCRAFT& a : aircrafts) EXPECT_STREQ(a.model, "");
    EXPECT_EQ(log_lines("Error. No aircraft defined in skyvane.ini").size(), 1u);
    // The user's keys stay; the built-ins take the free ac1 and go on above ac2, without the
    // A321 that ac2 defines.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac2").value_or(""),
              "Two,A321,1,2,3,4,5,6,0,1,2,3,4,5");
    // builtin_aircraft[0] appears in no key, so the built-ins run from builtin_aircraft[1] in ac1,
    // then ac3 to ac20.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac1").value_or(""), builtin_aircraft[1].definition);
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac3").value_or(""), builtin_aircraft[2].definition);
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac20").value_or(""), builtin_aircraft[19].definition);
    // Nineteen built-ins fill ac1 and ac3 to ac20, so ac21 stays free.
    EXPECT_FALSE(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac21"));
    // In use from the next start, and nothing added again.
    const std::string after_first = file_text();
    load();
    // With ac1 now present, the second load reads every slot, ac0 included.
    EXPECT_STREQ(aircrafts[0].model, "Z0");
    EXPECT_STREQ(aircrafts[1].model, "Trike");
    EXPECT_STREQ(aircrafts[2].model, "A321");
    // The second load finds nothing to add or complete.
    EXPECT_EQ(file_text(), after_first);
}

// "Empty" holds the ac1 key but defines no aircraft.
TEST_F(SettingsTest, EmptyAc1DoesNotMakeTheFileGrow)
{
    put("[Skyvane.Aircraft]\nac1=Empty\n");
    load();
    const std::string after_first = file_text();
    // ac1 counts as taken, so the built-ins start at ac2.
    EXPECT_EQ(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac2").value_or(""), builtin_aircraft[0].definition);
    load();
    // Built-ins already in the file are not written again, though ac1 still defines nothing.
    EXPECT_EQ(file_text(), after_first);
    EXPECT_EQ(log_lines("Error. No aircraft defined").size(), 2u);  // still none read, as the user wrote
}

TEST_F(SettingsTest, BuiltinsOnlyForModelsNoSlotHolds)
{
    put("[Skyvane.Aircraft]\nac1=Mine,C172,1,2,3,4,5,6,0,1,2,3,4,5\nac4=Mine too,R22,1,2,3,4,5,6,1,1,2,3,4,5\n");
    load();
    int appended = 0;
    // Scans each slot above the user's ac4 up to MAX_AIRCRAFTS.
    for (int n = 5; n < MAX_AIRCRAFTS; ++n) {
        const auto v = platform::profile::read(ini_, AIRCRAFT_SECTION, "ac" + std::to_string(n));
        if (!v) continue;
        ++appended;
        EXPECT_EQ(v->find(",C172,"), std::string::npos);
        EXPECT_EQ(v->find(",R22,"), std::string::npos);
    }
    // Eighteen: twenty built-ins less the C172 and R22 that ac1 and ac4 already hold.
    EXPECT_EQ(appended, 18);
    EXPECT_TRUE(ac_defined("C172"));
    EXPECT_FALSE(ac_defined("c172"));  // exactly
    EXPECT_FALSE(ac_defined(""));      // empty slots define nothing
}

TEST_F(SettingsTest, NoBuiltinBeyondTheLastSlot)
{
    // ac639 is the highest slot, and built-ins only go above the highest key.
    put("[Skyvane.Aircraft]\nac1=One,O1,1,2,3,4,5,6,0,1,2,3,4,5\nac639=Last,L1,1,2,3,4,5,6,0,1,2,3,4,5\n");
    load();
    // The last slot is read like any other.
    EXPECT_STREQ(aircrafts[639].model, "L1");
    EXPECT_FALSE(platform::profile::read(ini_, AIRCRAFT_SECTION, "ac640"));
    // The free slots ac2 to ac638 below it are not used; one log line says so.
    EXPECT_EQ(log_lines("no free key").size(), 1u) << log_text();
    // Header and the two user keys only: nothing was written.
    EXPECT_EQ(lines_of(file_text()).size(), 3u);
}

TEST_F(SettingsTest, ReadOnlyLoaderLeavesTheFile)
{
    put("[Skyvane.Aircraft]\nac3=Test,ABC,100,110,200,80,3\n");
    // Unlike load, this loader reads a slot without ac1 being present, and returns the count read.
    EXPECT_EQ(load_aircraft_definitions(ini_), 1);
    EXPECT_STREQ(aircrafts[3].model, "ABC");
    // It neither adds built-ins nor completes the seven-field line.
    EXPECT_EQ(file_text(), "[Skyvane.Aircraft]\nac3=Test,ABC,100,110,200,80,3\n");
    // A file that does not exist yields zero.
    EXPECT_EQ(load_aircraft_definitions((dir_ / "none.ini").string()), 0);
}

}  // namespace
