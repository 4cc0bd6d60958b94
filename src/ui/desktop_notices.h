#pragma once
// The desktop's side of the core's seams: the notices the core sends up (panel refresh, map frame,
// route buttons) reach the panel and the map, and boxes and file dialogs become Qt's. Called once
// the QApplication exists (the program's start; tests that want the desktop's behaviour).
void install_desktop();
