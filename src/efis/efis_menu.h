#pragma once
// The EFIS quick-select menu: built afresh at each opening from the aircraft's state, every entry
// a list of command lines (and, for a few, a change of the map state) run when it is picked.

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct QuickMenuItem {
    std::string label;
    std::vector<std::string> commands;  // run in order through the command interpreter
    std::function<void()> action;       // runs before the commands; may be empty
    std::vector<QuickMenuItem> sub;     // a submenu when not empty
    bool is_submenu = false;            // shown as a submenu, even an empty one
    bool separator = false;
    bool enabled = true;
};

// Target submenus list at most this many entries, nearest first, then a disabled "... N more".
inline constexpr int QUICKMENU_MAX_TARGETS = 40;

extern bool efis_pushback;  // the pushback entry's state: "Stop pushback" while true

std::vector<QuickMenuItem> build_quickselect_menu();
// Runs a picked entry: its action, then its command lines.
void run_quickselect_pick(const QuickMenuItem& item);
// Builds, shows and tracks the menu at client point (x, y) of `hwnd`.
void create_quickselectmenu(QWidget* hwnd, int x, int y);
