#pragma once
// The panel's main menu apart from its widgets: the item table, the item states of the refresh,
// and what each item does. The menu bar is built from the table; tests run the items directly.

#include <string>

struct MenuItemDef {
    const char* menu;     // the menu the item belongs to ("&File", "Flightplan", ...)
    int id;               // 0: a separator
    const char* caption;
};
extern const MenuItemDef menu_items[];
extern const int menu_item_count;

// Enabled and check-mark state of one item from the program state (HandleMenus' rules).
struct MenuItemState {
    bool enabled;
    bool checked;
};
MenuItemState menu_item_state(int id);

// Runs the item `id` as a click on it does.
void menu_command(int id);

// The text "Copy waypoints to clipboard" puts there: the name field of every waypoint line.
std::string waypoint_names_text();
