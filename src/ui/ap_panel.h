#pragma once
// The autopilot panel's window: the mode buttons, set-point fields with their arrows, read-outs,
// status line, aircraft-kind list and console, placed in dialog units. The widgets only mirror
// and forward: what a click or a typed value does lives in panel_buttons and panel_fields.

#include <QWidget>
#include <memory>
#include <string>

#include "core/panel_fields.h"

class QPlainTextEdit;

class ApPanel : public QWidget {
    Q_OBJECT
public:
    explicit ApPanel(QWidget* owner = nullptr);
    ~ApPanel() override;

    // Read-outs, status line, marks and field texts from the state.
    void refresh();
    // The console field from the console text, when it changed.
    void refresh_console();
    // A wheel turn of `delta` (1/8 degree units, 120 a notch) over the focused set-point field.
    // Returns false when no set-point field has the focus.
    bool wheel_steps(int delta, Qt::KeyboardModifiers modifiers);

protected:
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The widgets the refresh writes, found by name once (the refresh runs every second).
    struct Widgets;
    const Widgets& widgets();
    std::unique_ptr<Widgets> widgets_;
    int wheel_rest_ = 0;  // angle delta not yet worth a whole step (120 per step)
    std::string shown_console_;
    std::string shown_fields_[FIELD_COUNT];  // field texts last written, so typing is not overwritten
};

// Dialog units to pixels for the panel's font: x by a quarter of the average letter width, y by
// an eighth of the letter height.
QRect dlu_to_px(int x, int y, int w, int h);

// Creates the panel and publishes it as hApWindow. Returns null on failure.
ApPanel* create_ap_panel(QWidget* owner);

// Called by the periodic refresh: brings the panel's widgets up to date (nothing without a panel).
void panel_refresh_widgets();
