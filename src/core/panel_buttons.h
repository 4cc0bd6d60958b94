#pragma once
// What the autopilot panel's mode buttons do, apart from their widgets: each click runs its
// handler against the button records and sends its commands to the interpreter. The widgets
// (and the voice and map clicks) call these; tests call them directly.

// A click on a mode button: its check mark flips first (as a push-like toggle box does by itself),
// then its handler runs. Ctrl and Shift are the modifier keys of the click.
void panel_button_clicked(int slot, bool ctrl = false, bool shift = false);

// Engages and disengages the autopilot master with everything the AP button does.
void switch_ap_on();
void switch_ap_off();

// Clicks every engaged mode button off, in a fixed order, as if the operator had done it.
void click_apdisplays_off();

// The aircraft-kind list's choice (its item text): the helicopter laws on or off. Returns whether
// the helicopter buttons (T/O, LND, STP) are to be enabled.
bool panel_aircraft_kind_chosen(const char* text);
