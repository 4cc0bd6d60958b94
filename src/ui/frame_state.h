#pragma once
// The desktop's windows as the rest of the desktop sees them.

class QWidget;

extern QWidget* hApWindow;  // the autopilot panel; null while it does not exist

// The autopilot panel comes (a widget) or goes (null): hApWindow, and the core learns whether
// there is a panel (core/module_init.h's ap_panel_up, under the console's lock).
void publish_ap_panel(QWidget* panel);

// Orderly shutdown asked from the desktop (menu Exit, closing the panel): the program's start
// sets what does it. Null: nothing happens.
extern void (*shutdown_request)();
