/*
 * Turns hot key ids into actions and registers the nine keys, either as desktop-wide X11 grabs or
 * as Qt application shortcuts. register_hot_keys first checks the platform and environment; when
 * grabbing may be tried, the X11 grabber is offered the whole table. Each key it refuses, or every
 * key when there is no grab, becomes a QShortcut on the panel. Every key, however it is caught,
 * calls the same action with its id, by default run_hot_key, which sends the Info ids to the menu
 * and the others to hot_key_pressed.
 */
#include "ui/hot_keys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/session_log.h"
#include "efis/efis_map.h"
#include "efis/efis_state.h"
#include "platform/desktop/x11_hot_keys.h"
#include "ui/frame_state.h"
#include "ui/main_menu.h"

void hot_key_pressed(int id)
{
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (mapmode != 0) return;  // panning is for the north-up map only
        // Ids 1 and 2 shift useroffsx, and 3 and 4 shift useroffsy, by 30 per press, so presses
        // add up: three Alt+Left give -90.
        if (id == 1) useroffsx -= 30;
        if (id == 2) useroffsx += 30;
        if (id == 3) useroffsy -= 30;
        if (id == 4) useroffsy += 30;
        return;
    case 5: return;  // the built-in simulator has no window of its own to bring forward
    case 6:
        if (hApWindow) {
            hApWindow->raise();
            hApWindow->activateWindow();
        }
        return;
    case 7:
        if (hEfisWindow) {
            hEfisWindow->raise();
            hEfisWindow->activateWindow();
        }
        return;
    default: return;
    }
}

void run_hot_key(int id)
{
    if (id == HOTKEY_INFO_QUESTION || id == HOTKEY_INFO_SLASH)
        menu_command(104);
    else
        hot_key_pressed(id);
}

const char* desktop_grab_unavailable(const char* platform_name, const char* display, const char* wayland_display,
                                     const char* session_type)
{
    // Either sign of Wayland is enough, whatever DISPLAY holds; after that, only Qt's xcb platform
    // with a non-empty DISPLAY returns null, the go-ahead.
    if (wayland_display && *wayland_display) return "a Wayland session";
    if (session_type && std::strcmp(session_type, "wayland") == 0) return "a Wayland session";
    if (!platform_name || std::strcmp(platform_name, "xcb") != 0) return "no X11 display in use";
    if (!display || !*display) return "no X display";
    return nullptr;
}

namespace {

// One key in two forms: the Qt combination for a shortcut and the X keysym for a grab. repeats
// lets a held key fire again and is set only for the arrows.
struct Key {
    int id;
    QKeyCombination keys;
    unsigned long keysym;
    bool repeats;
};
const Key hot_keys[] = {
    {1, Qt::ALT | Qt::Key_Left, XK_Left, true},
    {2, Qt::ALT | Qt::Key_Right, XK_Right, true},
    {3, Qt::ALT | Qt::Key_Up, XK_Up, true},
    {4, Qt::ALT | Qt::Key_Down, XK_Down, true},
    {5, Qt::ALT | Qt::Key_F, XK_f, false},
    {6, Qt::ALT | Qt::Key_A, XK_a, false},
    {7, Qt::ALT | Qt::Key_E, XK_e, false},
    {HOTKEY_INFO_QUESTION, Qt::ALT | Qt::Key_Question, XK_question, false},
    {HOTKEY_INFO_SLASH, Qt::ALT | Qt::Key_Slash, XK_slash, false},
};

void add_shortcut(QWidget* panel, const Key& k, const std::function<void(int)>& action)
{
    // The shortcut is the panel's child, so it goes when the panel does; the application context
    // lets it act while any of the program's windows has the focus.
    auto* shortcut = new QShortcut(QKeySequence(k.keys), panel);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(k.repeats);
    // Named by id, e.g. hotkey-6 for Alt+A.
    shortcut->setObjectName("hotkey-" + QString::number(k.id));
    const int id = k.id;
    // The id is copied into the lambda so each shortcut reports its own key.
    QObject::connect(shortcut, &QShortcut::activated, [id, action] { action(id); });
}

}  // namespace

void register_hot_keys(QWidget* panel, std::function<void(int id)> action)
{
    write_dbgline("Registering hotkeys ....");
    if (!action) action = run_hot_key;
    const std::string platform = QGuiApplication::platformName().toStdString();
    const char* unavailable = desktop_grab_unavailable(platform.c_str(), std::getenv("DISPLAY"),
                                                       std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    std::shared_ptr<platform::desktop::X11HotKeys> grabbed;
    std::string why_not = unavailable ? unavailable : "";
    if (!unavailable) {
        std::vector<platform::desktop::GlobalHotKey> keys;
        for (const Key& k : hot_keys) keys.push_back({k.id, k.keysym, k.repeats});
        // When grabbed stays null, no key is grabbed and the log line below reports why_not.
        grabbed = platform::desktop::X11HotKeys::grab(nullptr, keys, action, &why_not);
    }
    std::string refused;
    for (const Key& k : hot_keys) {
        bool by_grab = false;
        if (grabbed) {
            by_grab = true;
            // A key counts as grabbed unless its id is in the refused list; refused keys are
            // collected for the log by their shortcut text, comma-separated.
            for (int id : grabbed->refused())
                if (id == k.id) by_grab = false;
            if (!by_grab) refused += (refused.empty() ? "" : ", ") + QKeySequence(k.keys).toString().toStdString();
        }
        if (!by_grab) add_shortcut(panel, k, action);
    }
    if (grabbed) {
        // The grabs live as long as the panel their shortcuts belong to.
        QObject::connect(panel, &QObject::destroyed, [grabbed]() mutable { grabbed.reset(); });
        if (!refused.empty()) {
            const std::string line = "Hot keys held by another program act only while a Skyvane window has the focus: " + refused;
            write_dbgline(line.c_str());
        }
    } else {
        const std::string line = "Hot keys act only while a Skyvane window has the focus (" + why_not + ").";
        write_dbgline(line.c_str());
    }
    write_dbgline("Registering hotkeys done. ");
}
