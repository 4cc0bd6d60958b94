/*
 * Records the forward-moving aircraft's path as breadcrumb samples in degrees and metres, spaced
 * by height above ground.
 */
#include "flightcontrol/track.h"

#include "flightcontrol/autopilot.h"

TRACK_INDEX track[MAX_TRACK_SAMPLES];
std::int32_t track_index = 0;
std::int32_t ltrack_sampletime = 0;
std::int32_t track_sampleinterval = 10;
bool track_mustupdate = false;

void sample_track()
{
    if (!app || app->velbodyz <= 1.0) return;  // only while moving forward
    const auto now_s = static_cast<std::int32_t>(simtime);
    const std::int32_t since = now_s - ltrack_sampletime;
    const double agl = app->altitudeagl;
    // With the default interval of 10, a sample falls after 11 whole seconds below 3048 m AGL,
    // after 101 up to 6096 m, and higher only when forced.
    const bool due = (agl <= 3048.0 && since > track_sampleinterval) ||
                     (agl > 3048.0 && agl <= 6096.0 && since > 10 * track_sampleinterval) ||
                     track_mustupdate;
    if (!due) return;
    track_mustupdate = false;
    ltrack_sampletime = now_s;
    // Once 600 are stored, new samples are dropped.
    if (track_index < MAX_TRACK_SAMPLES) {
        track[track_index] = TRACK_INDEX{app->latitude * DEG, app->longitude * DEG, app->altitude};
        ++track_index;
    }
}
