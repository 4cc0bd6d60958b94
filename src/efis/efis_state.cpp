/*
 * Defines the EFIS panel's shared state, starting with no panel window and the latitude and
 * longitude display off.
 */
#include "efis/efis_state.h"

QWidget* hEfisWindow = nullptr;
bool display_latlon = false;
