#pragma once
// Desktop-wide hot keys on an X11 display: passive key grabs on the root window, made on a
// connection of our own (so they do not depend on how the toolkit talks to the server) and read
// through a socket notifier of the Qt event loop.
//
// Each key is grabbed four times, with and without the Caps Lock and Num Lock modifiers, so a
// lit Num Lock does not hide it. Keys another client already holds (the server answers
// BadAccess) are reported as refused and left to the caller. Auto-repeat: the server is asked
// for detectable auto-repeat (a held key repeats its press without releases in between); keys
// marked `repeats = false` then act once per press.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::desktop {

struct GlobalHotKey {
    int id = 0;
    unsigned long keysym = 0;  // X keysym of the character or key (XK_a, XK_Left, XK_question ...)
    bool repeats = true;       // false: a held key acts once
};

class X11HotKeys {
public:
    // Grabs Alt + each key on `display_name` (null or empty: $DISPLAY). Null, with the reason in
    // `why_not`, when the display cannot be opened; keys that could not be grabbed are listed by
    // refused(). `on_key` runs on the thread of the event loop, once per accepted press.
    static std::unique_ptr<X11HotKeys> grab(const char* display_name, const std::vector<GlobalHotKey>& keys,
                                            std::function<void(int id)> on_key, std::string* why_not);
    ~X11HotKeys();
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    // Ids of the keys another client holds or that the keyboard map lacks.
    const std::vector<int>& refused() const;
    // Reads what the server has sent (the socket notifier does this by itself).
    void process_pending();

private:
    struct State;
    explicit X11HotKeys(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform::desktop
