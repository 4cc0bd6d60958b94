#include "settings/aircraft_table.h"

AIRCRAFT aircrafts[MAX_AIRCRAFTS];
