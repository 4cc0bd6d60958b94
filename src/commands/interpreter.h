#pragma once
// The one entry point of the command language.

// Processes one command line (at most 255 characters; longer input is cut). The buffer may be
// split in place. Returns true when a handler claimed the line.
bool EnterCommand(char* line);
