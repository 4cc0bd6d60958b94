/*
 * Tests a settings-file reader and writer behind profile-style calls (GetPrivateProfileString,
 * GetPrivateProfileInt, WritePrivateProfileString) and its own read, write, readable and cleanup
 * functions. Each test gets its own folder, named from the process id and test name, and starts
 * and ends with the default file-IO hooks and an empty cache. put() writes the file directly and
 * then drops its cached copy, so reads see the new text. Writes are checked byte for byte on disk
 * and read back after forgetting the cache. Swapped FileIo hooks count renames or make write,
 * fsync or rename fail at chosen points.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/profile/profile.h"

namespace fs = std::filesystem;
namespace pp = platform::profile;

namespace {

std::string slurp(const fs::path& p)
{
    // Binary mode keeps CR bytes, so line endings are compared exactly.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name in the folder keeps tests in one process apart; the process id keeps
        // parallel processes apart.
        dir_ = fs::temp_directory_path() /
               ("skyvane-profile-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "test.ini").string();
        // Resetting hooks and cache here protects each test from one that failed before restoring
        // them.
        pp::set_file_io(pp::default_file_io());
        pp::forget_all();
    }
    void TearDown() override
    {
        pp::set_file_io(pp::default_file_io());
        pp::forget_all();
        fs::remove_all(dir_);
    }
    // Writes the fixture behind the cache's back, as an editor would.
    void put(const std::string& text)
    {
        std::ofstream(file_, std::ios::binary) << text;
        // Drops any cached copy of the file, so the next read goes to disk.
        pp::forget(file_);
    }
    std::string get(const char* section, const char* key, const char* def = "Empty")
    {
        // A 256-byte buffer returns at most 255 characters plus the terminator.
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, file_.c_str());
        return buf;
    }
    // Files in the directory other than the settings file (left-over temporary files).
    int strays() const
    {
        // Counts every entry other than test.ini, directories included.
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "test.ini") ++n;
        return n;
    }

    fs::path dir_;
    std::string file_;
};

// Covers a key before any section, padded key and value, an empty value, a repeated key, a
// repeated section in other case, comments and a line without '='.
const char* const kFixture =
    "; settings written by hand\n"
    "orphan=before any section\n"
    "[General]\n"
    "Alpha=1\n"
    "  beta  =  two words  \n"
    "; a comment between keys\n"
    "gamma=\n"
    "Alpha=shadowed\n"
    "\n"
    "; belongs to the next section\n"
    "[Other]\n"
    "alpha=other\n"
    "not a key line\n"
    "[general]\n"
    "delta=from the repeated section\n"
    "Alpha=also shadowed\n";

TEST_F(Profile, ReadsLikeTheProfileFunctions)
{
    put(kFixture);
    struct {
        const char* what;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"exact names", "General", "Alpha", "1"},
        {"names regardless of case", "GENERAL", "ALPHA", "1"},
        {"blanks around key and value removed", "General", "beta", "two words"},
        {"empty value is empty, not the default", "General", "gamma", ""},
        {"first of a repeated key wins", "general", "alpha", "1"},
        {"key of the repeated section found", "General", "delta", "from the repeated section"},
        {"same key in another section", "Other", "Alpha", "other"},
        {"missing key reads the default", "General", "nothing", "Empty"},
        {"missing section reads the default", "Nowhere", "Alpha", "Empty"},
        {"keys before any section belong to none", "General", "orphan", "Empty"},
        {"comment lines are no keys", "General", "; a comment between keys", "Empty"},
    };
    // Each case reads through get(), so a miss shows as the default "Empty".
    for (const auto& c : cases) EXPECT_EQ(get(c.section, c.key), c.expected) << c.what;
}

TEST_F(Profile, LineEndingsMarksAndUnfinishedLines)
{
    struct {
        const char* what;
        std::string text;
        const char* key;
        const char* expected;
    } cases[] = {
        {"CRLF lines", "[S]\r\nk=v\r\nn=1\r\n", "k", "v"},
        {"UTF-8 mark before the first section", "\xEF\xBB\xBF[S]\nk=v\n", "k", "v"},
        {"last line without line end", "[S]\nk=v", "k", "v"},
        {"file cut inside a section line", "[S]\nk=v\n[Oth", "k", "v"},
        {"value holding '='", "[S]\nk=a=b\n", "k", "a=b"},
        {"empty file", "", "k", "Empty"},
    };
    // put replaces the file and drops the cache before every case.
    for (const auto& c : cases) {
        put(c.text);
        EXPECT_EQ(get("S", c.key), c.expected) << c.what;
    }
}

TEST_F(Profile, TextIsCutToTheBufferAndCounted)
{
    put("[S]\nk=" + std::string(300, 'x') + "\n");
    char buf[256];
    // 300 characters are cut to 255 and the call returns the count copied. A 4-byte buffer gets
    // "Emp" and 3. A null default gives an empty string and 0.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "Empty", buf, sizeof buf, file_.c_str()), 255u);
    EXPECT_EQ(std::string(buf), std::string(255, 'x'));
    char small[4];
    EXPECT_EQ(GetPrivateProfileString("S", "none", "Empty", small, sizeof small, file_.c_str()), 3u);
    EXPECT_STREQ(small, "Emp");
    EXPECT_EQ(GetPrivateProfileString("S", "none", nullptr, buf, sizeof buf, file_.c_str()), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(pp::read(file_, "S", "k")->size(), 300u);  // the whole value when asked for
}

TEST_F(Profile, IntegersReadAsDecimal)
{
    // Traced: leading digits are read after blanks ("12abc" gives 12), text without digits gives
    // 0, "0x10" stops at the x and gives 0, and only a missing key gives the default 5.
    put("[S]\na=42\nb= -7 \nc=12abc\nd=abc\ne=0x10\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "a", 5, file_.c_str()), 42);
    EXPECT_EQ(GetPrivateProfileInt("S", "b", 5, file_.c_str()), -7);
    EXPECT_EQ(GetPrivateProfileInt("S", "c", 5, file_.c_str()), 12);
    EXPECT_EQ(GetPrivateProfileInt("S", "d", 5, file_.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "e", 5, file_.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "missing", 5, file_.c_str()), 5);
}

TEST_F(Profile, WritesChangeOnlyTheirOwnLine)
{
    // Each case starts from the fixture. A replaced line keeps its text up to '=' and gets the
    // value after one blank. A new key goes after the last key line of the first occurrence,
    // before the blank line and comment. A new section is appended after a blank line.
    struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"replaced where it stands, spelling and spacing kept", "general", "BETA", "3",
         "; settings written by hand\norphan=before any section\n[General]\nAlpha=1\n"
         "  beta  = 3\n; a comment between keys\ngamma=\nAlpha=shadowed\n\n"
         "; belongs to the next section\n[Other]\nalpha=other\nnot a key line\n[general]\n"
         "delta=from the repeated section\nAlpha=also shadowed\n"},
        {"key of the repeated section replaced there", "General", "delta", "x",
         "; settings written by hand\norphan=before any section\n[General]\nAlpha=1\n"
         "  beta  =  two words  \n; a comment between keys\ngamma=\nAlpha=shadowed\n\n"
         "; belongs to the next section\n[Other]\nalpha=other\nnot a key line\n[general]\n"
         "delta=x\nAlpha=also shadowed\n"},
        {"new key after the last key of the first occurrence", "General", "epsilon", "5",
         "; settings written by hand\norphan=before any section\n[General]\nAlpha=1\n"
         "  beta  =  two words  \n; a comment between keys\ngamma=\nAlpha=shadowed\nepsilon=5\n\n"
         "; belongs to the next section\n[Other]\nalpha=other\nnot a key line\n[general]\n"
         "delta=from the repeated section\nAlpha=also shadowed\n"},
        {"new section appended after a blank line", "Fresh", "k", "v",
         std::string(kFixture) + "\n[Fresh]\nk=v\n"},
    };
    for (const auto& c : cases) {
        put(kFixture);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str())) << c.what;
        EXPECT_EQ(slurp(file_), c.expected) << c.what;
        // Forgetting the cache makes the read-back come from disk, not from what the write stored.
        pp::forget(file_);
        EXPECT_EQ(get(c.section, c.key), c.value) << c.what << " (read back from disk)";
    }
}

TEST_F(Profile, NewKeyOfASectionWithoutKeysGoesRightAfterItsHeader)
{
    // [A] has no key line, so the new key goes straight after its header, ahead of the comment.
    put("[A]\n; only a comment\n[B]\nk=1\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "new", "v", file_.c_str()));
    EXPECT_EQ(slurp(file_), "[A]\nnew=v\n; only a comment\n[B]\nk=1\n");
    // Names with blanks around them are the same names.
    ASSERT_TRUE(WritePrivateProfileString(" B ", " k ", "2", file_.c_str()));
    EXPECT_EQ(slurp(file_), "[A]\nnew=v\n; only a comment\n[B]\nk=2\n");
}

TEST_F(Profile, MissingFileIsCreatedAndCrlfKept)
{
    // A missing file is created with LF endings.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", file_.c_str()));
    EXPECT_EQ(slurp(file_), "[S]\nk=v\n");

    put("[S]\r\nk=v\r\n");
    // A CRLF file gets its added line in CRLF too.
    ASSERT_TRUE(WritePrivateProfileString("S", "n", "2", file_.c_str()));
    EXPECT_EQ(slurp(file_), "[S]\r\nk=v\r\nn=2\r\n");
}

// Each line keeps its own ending: a write changes its own line, adds lines in the first line's
// convention and leaves every other line's ending as it was.
TEST_F(Profile, MixedLineEndingsStayAsTheyWere)
{
    // Traced: k's LF and keep's CRLF stay. The new section comes after a blank line, and its
    // header and key are written in CRLF, taken from the first line, while lf=only keeps its LF.
    put("[S]\r\nk=v\nkeep=as it is\r\nlf=only\n");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("S", "keep", "changed", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("T", "new", "1", file_.c_str()));
    EXPECT_EQ(slurp(file_), "[S]\r\nk=w\nkeep=changed\r\nlf=only\n\r\n[T]\r\nnew=1\r\n");
    EXPECT_EQ(get("S", "keep"), "changed");
}

// Text this reader cannot rewrite line by line (UTF-16, lines ending in CR alone) reads as no
// keys and is never written: appending ASCII lines to it would spoil the file.
TEST_F(Profile, FilesInAnotherEncodingOrCrOnlyAreNeverWritten)
{
    const std::string utf16("\xff\xfe[\0S\0]\0\r\0\n\0k\0=\0v\0", 18);
    for (const std::string& text : {utf16, std::string("[S]\rk=v\rn=1\r")}) {
        put(text);
        // readable() is false for both texts, so reads give defaults and the write is refused,
        // leaving the bytes untouched.
        EXPECT_FALSE(pp::readable(file_));
        EXPECT_EQ(get("S", "k"), "Empty");
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "w", file_.c_str()));
        EXPECT_EQ(slurp(file_), text);
    }
}

// A settings path that is a link to a file not there yet: the write creates the file the link
// names and the link stays a link.
TEST_F(Profile, WritesThroughADanglingSymlink)
{
    // The link target is relative, resolved from the link's folder. The folder exists but the file
    // does not.
    const std::string link = (dir_ / "link.ini").string();
    fs::create_directories(dir_ / "real");
    fs::create_symlink("real/settings.ini", link);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(dir_ / "real" / "settings.ini"), "[S]\nk=v\n");
}

// The temporary files a killed save leaves (".NAME.XXXXXX") are removed; nothing else is.
TEST_F(Profile, StaleTemporariesAreRemoved)
{
    put("[S]\nk=v\n");
    // Only names made of a dot, the settings file's name, a dot and six characters count as
    // temporaries. A five-character ending, a missing leading dot, another file's name and
    // notes.txt stay, leaving 4 strays.
    for (const char* name : {".test.ini.Ab12Cd", ".test.ini.zzzzzz", ".test.ini.short", "test.ini.Ab12Cd",
                             ".other.ini.Ab12Cd", "notes.txt"})
        std::ofstream(dir_ / name) << "x";
    EXPECT_EQ(pp::remove_stale_temporaries(file_), 2);
    EXPECT_FALSE(fs::exists(dir_ / ".test.ini.Ab12Cd"));
    EXPECT_FALSE(fs::exists(dir_ / ".test.ini.zzzzzz"));
    EXPECT_EQ(strays(), 4);
    EXPECT_EQ(slurp(file_), "[S]\nk=v\n");
}

TEST_F(Profile, RemovesKeysAndSections)
{
    // A null value removes the key. A null key removes the section, here both [A] and [a], since
    // names match regardless of case.
    put("[A]\nk=1\nj=2\n[B]\nk=3\n[a]\nm=4\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "j", nullptr, file_.c_str()));
    EXPECT_EQ(slurp(file_), "[A]\nk=1\n[B]\nk=3\n[a]\nm=4\n");
    ASSERT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(slurp(file_), "[B]\nk=3\n");
    // Removing from a file that does not exist creates nothing.
    const std::string none = (dir_ / "none.ini").string();
    // Removing from a missing file reports success and creates nothing.
    EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, none.c_str()));
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Profile, RefusesNamesAndValuesThatWouldBreakLines)
{
    put("[S]\nk=v\n");
    struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line feed in a value", "S", "k", "v\n[Evil]\nx=1"},
        {"carriage return in a value", "S", "k", "v\rx"},
        {"line feed in a key", "S", "a\nb", "1"},
        {"'=' in a key", "S", "a=b", "1"},
        {"key that reads as a section", "S", "[T]", "1"},
        {"key that reads as a comment", "S", ";c", "1"},
        {"empty key", "S", "", "1"},
        {"']' in a section", "S]x", "k", "1"},
        {"empty section", "", "k", "1"},
    };
    // Every refused name or value leaves the file byte for byte as it was.
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str())) << c.what;
        EXPECT_EQ(slurp(file_), "[S]\nk=v\n") << c.what;
    }
}

TEST_F(Profile, AFileThatCannotBeReadIsNeverOverwritten)
{
    // With a directory at the settings path, reads give defaults and the write is refused, leaving
    // the directory in place.
    fs::create_directories(file_);  // the settings path is a directory
    EXPECT_FALSE(pp::readable(file_));
    EXPECT_EQ(get("S", "k"), "Empty");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", file_.c_str()));
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(Profile, SeesTheFileChangedOnDisk)
{
    // No forget() is called here: the cache itself must notice both the replaced file and the
    // appended line.
    put("[S]\nk=old\n");
    EXPECT_EQ(get("S", "k"), "old");
    // Replaced by another program (new inode), then edited in place with a different size.
    const std::string other = (dir_ / "other.ini").string();
    std::ofstream(other) << "[S]\nk=new\n";
    fs::rename(other, file_);
    EXPECT_EQ(get("S", "k"), "new");
    std::ofstream(file_, std::ios::app) << "j=more\n";
    EXPECT_EQ(get("S", "j"), "more");
}

TEST_F(Profile, KeepsModeAndWritesThroughASymlink)
{
    put("[S]\nk=v\n");
    // Mode 0600 must survive the save. The write goes through the link to its target, and the link
    // stays a link.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    const std::string link = (dir_ / "link.ini").string();
    fs::create_symlink(file_, link);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(file_), "[S]\nk=w\n");
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Profile, BatchWriteLandsWhole)
{
    put("[S]\na=1\n");
    int writes = 0;
    pp::FileIo io = pp::default_file_io();
    // The counting rename hook measures how many times a file is actually replaced on disk.
    io.rename = [&](const char* from, const char* to) {
        ++writes;
        return ::rename(from, to);
    };
    pp::set_file_io(io);
    // Three values in one call mean one rename. Writing values already there means none.
    ASSERT_TRUE(pp::write(file_, "S", {{"a", "2"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(slurp(file_), "[S]\na=2\nb=3\nc=4\n");
    // Writing the values it already has does not touch the disk.
    ASSERT_TRUE(pp::write(file_, "S", {{"a", "2"}}));
    EXPECT_EQ(writes, 1);
}

// A write that fails at any byte, at the flush or at the rename leaves the old file as it was,
// no temporary file behind, and the old value in the cache.
TEST_F(Profile, FailedWriteAtEveryPointLeavesTheOldFile)
{
    const std::string old_text = "; keep me\n[S]\nk=old value\nother=1\n[T]\nx=y\n";
    put(old_text);
    std::size_t new_size = 0;
    {
        // Size of the new file, measured with a successful write to a copy.
        const std::string copy = (dir_ / "copy.ini").string();
        fs::copy_file(file_, copy);
        // The new size is measured on a copy, so the loop below fails the write at every byte
        // count short of a complete file.
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "the new and longer value", copy.c_str()));
        new_size = fs::file_size(copy);
        fs::remove(copy);
        pp::forget(copy);
    }
    ASSERT_GT(new_size, old_text.size());

    auto expect_old = [&](const std::string& what) {
        EXPECT_EQ(slurp(file_), old_text) << what;
        EXPECT_EQ(strays(), 0) << what;
        EXPECT_EQ(get("S", "k"), "old value") << what;
    };
    // Each round lets budget bytes through, then fails with ENOSPC. left is captured by reference
    // and runs down across calls.
    for (std::size_t budget = 0; budget < new_size; ++budget) {
        std::size_t left = budget;
        pp::FileIo io = pp::default_file_io();
        io.write = [&left](int fd, const void* data, std::size_t size) -> ssize_t {
            if (left == 0) {
                errno = ENOSPC;
                return -1;
            }
            const std::size_t n = std::min(left, size);
            left -= n;
            return ::write(fd, data, n);  // a short write; the next call fails
        };
        pp::set_file_io(io);
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "the new and longer value", file_.c_str()));
        expect_old("disk full after " + std::to_string(budget) + " bytes");
    }
    pp::FileIo io = pp::default_file_io();
    // fsync failing with EIO, and then rename failing with EXDEV, must each leave the old file as
    // well.
    io.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    pp::set_file_io(io);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "the new and longer value", file_.c_str()));
    expect_old("flush failed");
    io = pp::default_file_io();
    io.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    pp::set_file_io(io);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "the new and longer value", file_.c_str()));
    expect_old("rename failed");

    // With the default hooks back, the same write succeeds, so none of the failures left anything
    // that blocks it.
    pp::set_file_io(pp::default_file_io());
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "the new and longer value", file_.c_str()));
    EXPECT_EQ(slurp(file_), "; keep me\n[S]\nk=the new and longer value\nother=1\n[T]\nx=y\n");
}

// A process killed while it writes leaves one of the files it meant to write, never a mix.
TEST_F(Profile, KilledWriterLeavesAWholeFile)
{
    // Large values so that a write takes long enough to be interrupted in the middle.
    const std::string a(20000, 'a'), b(30000, 'b');
    // The two values differ in length, so a file mixing them would not equal either whole version.
    put("[S]\nk=" + a + "\n");
    const std::string file_a = "[S]\nk=" + a + "\n", file_b = "[S]\nk=" + b + "\n";
    // A fixed seed makes the kill times the same on every run.
    std::mt19937 rng(12345);
    // 200 kills at random moments of a writer saving the whole file over and over.
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child saves b and a alternately forever and exits with 3 only if a write fails. The
        // parent detects that because the child then ends without a signal.
        if (child == 0) {
            for (int i = 0;; ++i)
                if (!WritePrivateProfileString("S", "k", (i % 2 ? a : b).c_str(), file_.c_str())) _exit(3);
        }
        // Kills come after 1 to 21 ms of writing.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own in round " << round;
        const std::string now = slurp(file_);
        // The file on disk must equal one of the two whole versions.
        EXPECT_TRUE(now == file_a || now == file_b) << "round " << round << ": " << now.size() << " bytes";
        // The killed writer may leave its temporary file, never the settings file half written;
        // the next start removes it.
        pp::remove_stale_temporaries(file_);
        ASSERT_EQ(strays(), 0) << "round " << round;
    }
}

}  // namespace
