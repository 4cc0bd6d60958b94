#pragma once
// Asking the update server whether a newer version exists. No server is configured for this
// build: the check says so once in the session log and reports no update.

// 1: a newer version exists; 0: none (or checking is off); -1: the server could not be asked.
int check_updates();

// Whether a check can ask a server at all (the menu greys its item otherwise).
bool update_check_available();
