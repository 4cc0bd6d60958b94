/*
 * Makes global Alt hot keys through passive grabs on a separate X connection and turns the
 * server's key events into calls of the on_key callback. grab opens the display and finds the Num
 * Lock bit. It then grabs each key once per lock combination under a temporary Xlib error handler,
 * so that a BadAccess marks the key as refused instead of aborting. A socket notifier on the
 * connection's descriptor calls process_pending, which drains the queued events, follows which
 * grabbed keys are held and drops repeats for keys that do not repeat. The destructor stops the
 * notifier before it ungrabs and closes the display.
 */
#include "platform/desktop/x11_hot_keys.h"

#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <set>

namespace platform::desktop {

// All connection-level data lives here, behind the header, so the X types stay out of it.
struct X11HotKeys::State {
    Display* display = nullptr;
    Window root = 0;
    // Zero when no modifier carries Num Lock; the grabs and the event filter then ignore it.
    unsigned numlock_mask = 0;
    struct Grabbed {
        int id;
        KeyCode keycode;
        unsigned modifiers;  // Mod1 (Alt), with Shift when the character needs it
        bool repeats;
    };
    std::vector<Grabbed> grabbed;
    // Ids in the order they were found: keys without a keycode and keys another client holds.
    std::vector<int> refused;
    // Lets a press of an already held key be recognised as a repeat.
    std::set<KeyCode> down;  // grabbed keys pressed and not yet released
    std::function<void(int)> on_key;
    // Owned here, so it is destroyed together with the state.
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

// The error handler is process-wide in Xlib; ours only notes BadAccess on the grabbing
// connection while a grab is checked and hands every other error to the handler it replaced.
Display* checked_display = nullptr;
// Set by the handler during one key's grabs and cleared before the next key.
bool access_refused = false;
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;

// Errors on the checked connection are swallowed, since returning 0 lets Xlib carry on. Errors
// from any other connection go to the handler that was replaced, or are dropped when there was
// none.
int note_grab_error(Display* display, XErrorEvent* error)
{
    if (display == checked_display) {
        if (error->error_code == BadAccess) access_refused = true;
        return 0;
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

// The modifier bit Num Lock sets (usually Mod2).
unsigned numlock_mask_of(Display* display)
{
    // A keycode of 0 means the keyboard map has no Num Lock, which leaves the mask at 0.
    const KeyCode numlock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map && numlock) {
        // Walks the eight modifier rows and stops at the first one that contains the Num Lock
        // keycode. Row 4, for example, gives 1 << 4, which is Mod2Mask.
        for (int mod = 0; mod < 8 && !mask; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == numlock) {
                    mask = 1u << mod;
                    break;
                }
    }
    if (map) XFreeModifiermap(map);
    return mask;
}

// The four lock combinations a grab is repeated with.
std::vector<unsigned> lock_variants(unsigned numlock)
{
    // Without a Num Lock bit only two variants are produced, plain and with Caps Lock.
    std::vector<unsigned> v{0, LockMask};
    if (numlock) {
        v.push_back(numlock);
        v.push_back(numlock | LockMask);
    }
    return v;
}

}  // namespace

X11HotKeys::X11HotKeys(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<X11HotKeys> X11HotKeys::grab(const char* display_name, const std::vector<GlobalHotKey>& keys,
                                             std::function<void(int id)> on_key, std::string* why_not)
{
    // An empty name is passed as null, so Xlib falls back to $DISPLAY.
    Display* display = XOpenDisplay(display_name && *display_name ? display_name : nullptr);
    if (!display) {
        if (why_not) *why_not = "the X display cannot be opened";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->display = display;
    state->root = DefaultRootWindow(display);
    state->numlock_mask = numlock_mask_of(display);
    state->on_key = std::move(on_key);
    Bool detectable = False;
    // Whether the server granted detectable auto-repeat is not checked. process_pending also
    // handles the release-and-press pairs that come without it.
    XkbSetDetectableAutoRepeat(display, True, &detectable);

    const std::vector<unsigned> locks = lock_variants(state->numlock_mask);
    // Flushes earlier requests first, so their errors reach the previous handler and not the grab
    // check.
    XSync(display, False);
    checked_display = display;
    // The handler is swapped only for the grab loop and restored right after it.
    previous_handler = XSetErrorHandler(note_grab_error);
    for (const GlobalHotKey& key : keys) {
        const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(key.keysym));
        // The keysym is on no key of the current map, so the key is refused without a grab.
        if (!code) {
            state->refused.push_back(key.id);
            continue;
        }
        // A character on the shifted level ("?" over "/") is grabbed with Shift.
        unsigned modifiers = Mod1Mask;
        // Shift is added when the keysym appears only on the shifted level of its key, for example
        // "?" over "/".
        if (XkbKeycodeToKeysym(display, code, 0, 0) != static_cast<KeySym>(key.keysym) &&
            XkbKeycodeToKeysym(display, code, 0, 1) == static_cast<KeySym>(key.keysym))
            modifiers |= ShiftMask;
        access_refused = false;
        for (unsigned lock : locks)
            XGrabKey(display, code, modifiers | lock, state->root, False, GrabModeAsync, GrabModeAsync);
        // Waits for the server to process this key's grabs, so any BadAccess arrives while
        // note_grab_error is installed.
        XSync(display, False);
        if (access_refused) {
            // Some of the lock variants may have been granted, so all of them are released to
            // leave no partial grab behind.
            for (unsigned lock : locks) XUngrabKey(display, code, modifiers | lock, state->root);
            XSync(display, False);
            state->refused.push_back(key.id);
            continue;
        }
        state->grabbed.push_back({key.id, code, modifiers, key.repeats});
    }
    XSetErrorHandler(previous_handler);
    checked_display = nullptr;
    previous_handler = nullptr;

    // The constructor is private, so the object is built with new inside this member rather than
    // through make_unique.
    auto keys_object = std::unique_ptr<X11HotKeys>(new X11HotKeys(std::move(state)));
    X11HotKeys* self = keys_object.get();
    self->state_->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    // The raw self pointer stays valid because the notifier belongs to the object's state and is
    // destroyed first in the destructor.
    QObject::connect(self->state_->notifier.get(), &QSocketNotifier::activated, [self] { self->process_pending(); });
    return keys_object;
}

X11HotKeys::~X11HotKeys()
{
    // A state with no display has nothing to release.
    if (!state_ || !state_->display) return;
    // Stops the callbacks before the connection they read from goes away.
    state_->notifier.reset();
    const std::vector<unsigned> locks = lock_variants(state_->numlock_mask);
    for (const State::Grabbed& g : state_->grabbed)
        for (unsigned lock : locks) XUngrabKey(state_->display, g.keycode, g.modifiers | lock, state_->root);
    XCloseDisplay(state_->display);
}

const std::vector<int>& X11HotKeys::refused() const { return state_->refused; }

void X11HotKeys::process_pending()
{
    State& s = *state_;
    // The lock modifiers are removed from the event state, so a press with Caps Lock or Num Lock
    // lit matches the grab made without them.
    const unsigned ignored = LockMask | s.numlock_mask;
    // Xlib may already have buffered several events, so the queue is drained in full on each
    // notification.
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == KeyRelease) {
            // Without detectable auto-repeat a repeat is a release and a press with one time stamp.
            if (XPending(s.display) > 0) {
                XEvent next;
                XPeekEvent(s.display, &next);
                if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time)
                    continue;  // the key stays down
            }
            s.down.erase(static_cast<KeyCode>(event.xkey.keycode));
            continue;
        }
        if (event.type != KeyPress) continue;
        const KeyCode code = static_cast<KeyCode>(event.xkey.keycode);
        // Example: Alt+Shift with Num Lock lit (Mod2) gives Mod1|Shift|Mod2. Removing the ignored
        // locks and keeping only Shift, Control, Mod1 and Mod4 leaves Mod1|Shift, which is then
        // compared with each grab's modifiers.
        const unsigned state = event.xkey.state & ~ignored & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        // When insert finds the key already in down, the key was held, so this press is a repeat.
        const bool repeat = !s.down.insert(code).second;
        for (const State::Grabbed& g : s.grabbed) {
            if (g.keycode != code || g.modifiers != state) continue;
            // The first grab that matches both keycode and modifiers decides the event, and a
            // repeat of a non-repeating key is dropped there.
            if (repeat && !g.repeats) break;
            if (s.on_key) s.on_key(g.id);
            break;
        }
    }
}

}  // namespace platform::desktop
