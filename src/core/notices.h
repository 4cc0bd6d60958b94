#pragma once
// The one way up from the core to the desktop: where flight control, the commands or the
// simulator link must tell the panel or the map that something changed, they call these notices.
// The desktop registers its implementation at start; until then, and in a program without a
// desktop (headless core, tests), the notices go nowhere and the queries answer "no window".
//
// Boxes, text requests and file dialogs do not come through here: they go to the platform's
// desktop seam (core/message_box.h).

class Notices {
public:
    virtual ~Notices() = default;
    // The records of the autopilot panel (core/panel_state.h, core/panel_fields.h) were brought up
    // to date by the periodic refresh: the panel's widgets follow them.
    virtual void panel_refresh() {}
    // A control cycle with a simulator connected has run: the map draws its next frame.
    virtual void map_frame() {}
    // A flight plan with a route was loaded: the map's route buttons step through it from now on.
    virtual void route_loaded() {}
    // Whether the map panel is open (the settings keep it for the next start).
    virtual bool map_open() const { return false; }
};

// The registered notices, or the silent ones.
Notices& notices();
// Main thread, at start (null: back to the silent ones).
void register_notices(Notices* n);
