// Desktop-wide hot keys on a private X server: keys typed through the XTEST extension, as a
// keyboard would type them, reach the program whichever window has the focus; a key another
// program holds falls back to an application shortcut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QShortcut>
#include <QWidget>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/private_xvfb.h"
#include "core/session_log.h"
#include "platform/desktop/x11_hot_keys.h"
#include "ui/hot_keys.h"

namespace {

bool have_display = false;

// A second client of the server: the keyboard.
class Keyboard {
public:
    Keyboard() : d_(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (d_) XCloseDisplay(d_);
    }
    Display* display() const { return d_; }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    // Alt held around a press of `sym`, then everything released; Shift held too when `shift`.
    // `hold`: the key stays down long enough for the server's auto-repeat to repeat it several
    // times (the event loop runs meanwhile).
    void alt_chord(KeySym sym, bool hold = false, bool shift = false);
    // Auto-repeat after 100 ms, every 20 ms, so that a short hold repeats.
    void quick_repeat()
    {
        XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, 100, 20);
        XSync(d_, False);
    }
    void lock(unsigned mask, bool on)
    {
        XkbLockModifiers(d_, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(d_, False);
    }
    unsigned numlock_mask() { return XkbKeysymToModifiers(d_, XK_Num_Lock); }

private:
    Display* d_;
};

// Runs the event loop until `done` holds, for at most five seconds of wall time (a bound
// against a hang, not a measurement).
bool run_until(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void Keyboard::alt_chord(KeySym sym, bool hold, bool shift)
{
    key(XK_Alt_L, true);
    if (shift) key(XK_Shift_L, true);
    key(sym, true);
    if (hold) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    key(sym, false);
    if (shift) key(XK_Shift_L, false);
    key(XK_Alt_L, false);
}

// Lets every event the server has sent arrive (to see that nothing more comes).
void settle()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class HotKeysX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_display) GTEST_SKIP() << "no X display and no Xvfb";
        dir_ = std::filesystem::temp_directory_path() / ("skyvane-hotkeys-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(open_session_log(dir_.string()));
        ASSERT_TRUE(keyboard_.display());
    }
    void TearDown() override
    {
        close_session_log();
        std::filesystem::remove_all(dir_);
    }
    std::string session_log() const
    {
        std::ifstream in(dir_ / "session_dbg.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir_;
    Keyboard keyboard_;
};

TEST_F(HotKeysX11, AltAReachesHotKeySixWithAnyLockLit)
{
    std::vector<int> pressed;
    {
        QWidget panel;  // never shown: the grab is on the root window, not on a window of ours
        register_hot_keys(&panel, [&pressed](int id) { pressed.push_back(id); });
        EXPECT_EQ(panel.findChild<QShortcut*>("hotkey-6"), nullptr) << "grabbed, so no shortcut";
        EXPECT_EQ(session_log().find("act only while"), std::string::npos) << session_log();

        const unsigned numlock = keyboard_.numlock_mask();
        ASSERT_NE(numlock, 0u);
        const struct {
            const char* locks;
            unsigned mask;
        } cases[] = {{"none", 0}, {"Num Lock", numlock}, {"Caps Lock", LockMask}, {"both", numlock | LockMask}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.locks);
            pressed.clear();
            keyboard_.lock(numlock | LockMask, false);
            keyboard_.lock(c.mask, true);
            keyboard_.alt_chord(XK_a);
            EXPECT_TRUE(run_until([&] { return !pressed.empty(); }));
            settle();
            EXPECT_EQ(pressed, std::vector<int>{6});
        }
        keyboard_.lock(numlock | LockMask, false);

        // Held keys: Alt+A, Alt+E and Alt+F act once, the map's arrows repeat; the two Info
        // keys ("?" is shifted "/").
        keyboard_.quick_repeat();
        const struct {
            const char* what;
            KeySym key;
            bool hold;
            bool shift;
            int id;
            bool repeats;
        } held[] = {
            {"Alt+A held", XK_a, true, false, 6, false},
            {"Alt+E held", XK_e, true, false, 7, false},
            {"Alt+F held", XK_f, true, false, 5, false},
            {"Alt+Left held", XK_Left, true, false, 1, true},
            {"Alt+Down", XK_Down, false, false, 4, false},
            {"Alt+?", XK_slash, false, true, HOTKEY_INFO_QUESTION, false},
            {"Alt+/", XK_slash, false, false, HOTKEY_INFO_SLASH, false},
        };
        for (const auto& h : held) {
            SCOPED_TRACE(h.what);
            pressed.clear();
            keyboard_.alt_chord(h.key, h.hold, h.shift);
            EXPECT_TRUE(run_until([&] { return !pressed.empty(); }));
            settle();
            if (h.repeats) {
                EXPECT_GE(pressed.size(), 3u) << "held, the key repeats";
                EXPECT_EQ(pressed, std::vector<int>(pressed.size(), h.id));
            } else {
                EXPECT_EQ(pressed, std::vector<int>{h.id});
            }
        }
        // A plain "a" is the focused window's, not a hot key.
        pressed.clear();
        keyboard_.key(XK_a, true);
        keyboard_.key(XK_a, false);
        settle();
        EXPECT_TRUE(pressed.empty());
    }
    // The panel gone, the keys are free again for other programs.
    Display* other = keyboard_.display();
    const KeyCode a = XKeysymToKeycode(other, XK_a);
    static bool refused;
    refused = false;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        if (e->error_code == BadAccess) refused = true;
        return 0;
    });
    XGrabKey(other, a, Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    XUngrabKey(other, a, Mod1Mask, DefaultRootWindow(other));
    XSync(other, False);
    XSetErrorHandler(previous);
    EXPECT_FALSE(refused);
}

TEST_F(HotKeysX11, AKeyAnotherProgramHoldsBecomesAnApplicationShortcut)
{
    Display* other = keyboard_.display();
    const KeyCode e = XKeysymToKeycode(other, XK_e);
    XGrabKey(other, e, Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    std::vector<int> pressed;
    {
        QWidget panel;
        register_hot_keys(&panel, [&pressed](int id) { pressed.push_back(id); });
        EXPECT_NE(panel.findChild<QShortcut*>("hotkey-7"), nullptr);
        EXPECT_EQ(panel.findChild<QShortcut*>("hotkey-6"), nullptr);
        const std::string log = session_log();
        EXPECT_NE(log.find("Hot keys held by another program act only while a Skyvane window has the focus: Alt+E"),
                  std::string::npos)
            << log;
        keyboard_.alt_chord(XK_a);
        EXPECT_TRUE(run_until([&] { return !pressed.empty(); }));
        EXPECT_EQ(pressed, std::vector<int>{6});
    }
    XUngrabKey(other, e, Mod1Mask, DefaultRootWindow(other));
    XSync(other, False);
}

TEST_F(HotKeysX11, ThePlatformGrabberReportsRefusedKeys)
{
    Display* other = keyboard_.display();
    const KeyCode f = XKeysymToKeycode(other, XK_f);
    XGrabKey(other, f, Mod1Mask | LockMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    std::string why;
    auto keys = platform::desktop::X11HotKeys::grab(
        nullptr, {{5, XK_f, false}, {6, XK_a, false}, {99, 0x1234567, false}}, [](int) {}, &why);
    ASSERT_NE(keys, nullptr) << why;
    // Held with Caps Lock only: the key is still refused, so it is never half grabbed.
    EXPECT_EQ(keys->refused(), (std::vector<int>{5, 99}));
    keys.reset();
    XUngrabKey(other, f, Mod1Mask | LockMask, DefaultRootWindow(other));
    XSync(other, False);

    EXPECT_EQ(platform::desktop::X11HotKeys::grab(":9999", {{6, XK_a, false}}, [](int) {}, &why), nullptr);
    EXPECT_EQ(why, "the X display cannot be opened");
}

}  // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    for (int k = 1; k < argc; ++k) listing |= std::string(argv[k]).rfind("--gtest_list_tests", 0) == 0;
    have_display = !listing && ensure_x_display();
    if (have_display) setenv("QT_QPA_PLATFORM", "xcb", 1);  // the grab is for X11 displays only
    ::testing::InitGoogleTest(&argc, argv);
    if (listing || !have_display) return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
