#pragma once
// The one output to the operator. mode 0: console; 1: console and speech; 2: speech only.
// May be called from any thread.
void add_keyb_buffer(const char* text, int mode);
