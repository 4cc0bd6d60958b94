#pragma once
// The desktop's landing report: the program keeps the last minutes of the flight in memory (the
// telemetry file's fields, one row per control cycle, whether or not --telemetry writes a file) and,
// asked from the Info menu, evaluates them and shows the picture of the last landing in a window.

#include <deque>

#include "flightcontrol/landing_report.h"

// How much flight is kept: the newest rows spanning at most this much simulator time (s).
inline constexpr double recent_flight_span_s = 15.0 * 60.0;

// Keeps the present state's row (each control cycle while connected).
void recent_flight_record_row();
// Keeps a row; rows older than the span before it go. A row earlier than the newest kept (the
// simulator's clock started again) starts the record afresh.
void recent_flight_add(const TelemetryRow& row);
void recent_flight_clear();
const std::deque<TelemetryRow>& recent_flight_rows();

// The last landing on a runway among the kept rows (nearest aligned runway of the loaded navigation
// data). False when there is none.
bool last_recent_landing(TouchdownReport& out);

// The Info menu's "Landing report": the window with the picture of the last landing, or a box
// saying that no landing is kept.
void show_landing_report();
