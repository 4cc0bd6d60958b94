#pragma once
// Switches of the autopilot mode commands.

extern bool show_profile;  // the altitude profile mode (height above ground) is on
