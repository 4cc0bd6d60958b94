#pragma once
// --snapshot-windows DIR: pictures of every window of the program and of each menu of the
// panel's menu bar, taken at the end of a run, so the desktop can be looked at from a headless
// machine (the windows are rendered offscreen, never shown).

#include <string>

// Writes DIR/panel.png for the autopilot panel, DIR/<title>.png for each other top-level window
// that has a title and DIR/menu-<name>.png for each menu. Returns the number of pictures written; names the failures on stderr.
int snapshot_windows(const std::string& dir);
