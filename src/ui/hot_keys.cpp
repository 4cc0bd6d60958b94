#include "ui/hot_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "efis/efis_map.h"
#include "efis/efis_state.h"
#include "ui/frame_state.h"
#include "ui/main_menu.h"
#include "ui/session_log.h"

void hot_key_pressed(int id)
{
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (mapmode != 0) return;  // panning is for the north-up map only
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

void register_hot_keys(QWidget* panel)
{
    write_dbgline("Registering hotkeys ....");
    struct Key {
        int id;
        QKeyCombination keys;
        bool repeats;
    };
    const Key keys[] = {
        {1, Qt::ALT | Qt::Key_Left, true}, {2, Qt::ALT | Qt::Key_Right, true}, {3, Qt::ALT | Qt::Key_Up, true},
        {4, Qt::ALT | Qt::Key_Down, true}, {5, Qt::ALT | Qt::Key_F, false},    {6, Qt::ALT | Qt::Key_A, false},
        {7, Qt::ALT | Qt::Key_E, false},
    };
    for (const Key& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.keys), panel);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(k.repeats);
        shortcut->setObjectName("hotkey-" + QString::number(k.id));
        const int id = k.id;
        QObject::connect(shortcut, &QShortcut::activated, [id] { hot_key_pressed(id); });
    }
    for (QKeyCombination info : {Qt::ALT | Qt::Key_Question, Qt::ALT | Qt::Key_Slash}) {
        auto* shortcut = new QShortcut(QKeySequence(info), panel);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [] { menu_command(104); });
    }
    write_dbgline("Hot keys act while a Skyvane window has the focus (no desktop-wide key grab).");
    write_dbgline("Registering hotkeys done. ");
}
