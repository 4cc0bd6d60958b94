#pragma once
// The text lines of the EFIS console page: what listings and searches write there, 15 lines a
// page. Headless, every line added is also printed on standard output.

#include <cstdint>

struct EFIS_LINE {
    char text[256];
    std::int32_t color;  // 0xBBGGRR
    std::int32_t size;   // text size, scaled by the panel when drawn
};

inline constexpr int EFIS_LINE_COUNT = 1024;
inline constexpr int EFIS_LINES_PER_PAGE = 15;

// Colours of the console page's texts.
inline constexpr std::int32_t EFIS_GREEN = 65280;     // headings and names
inline constexpr std::int32_t EFIS_GREY = 13224397;   // details
inline constexpr std::int32_t EFIS_RED = 255;         // the truncation notice

extern EFIS_LINE efislines[EFIS_LINE_COUNT];
extern std::int32_t efiscurrline;  // lines in use
extern std::int32_t efispage;      // page shown
// Page of the EFIS panel: 0 navigation map, 1 in-flight status, 2 console, 3 flight plan.
extern std::int32_t efismode;

// Empties the buffer and goes back to page 0.
void clear_efislines();

// Appends one line (at most 255 characters kept). The last slot is kept for the notice
// "End of screen buffer. Output truncated.": when the buffer is that full, the notice is written
// there, the line is dropped and the result is false.
bool add_efisline(const char* text, std::int32_t size, std::int32_t color);
