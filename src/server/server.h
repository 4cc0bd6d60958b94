#pragma once
// The LAN command server. Not built yet: starting it says so once in the session log.

// Starts the listening server on its own thread; false when it does not run.
bool start_server();
