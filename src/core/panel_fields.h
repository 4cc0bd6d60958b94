#pragma once
// The panel's set-point fields and read-outs, apart from their widgets: typing into a field,
// stepping it with the arrows or the wheel, and the texts of the periodic refresh. The operator
// always enters feet and feet per minute; speeds in the panel's speed unit.

enum PanelField { FIELD_COURSE, FIELD_SPEED, FIELD_HEADING, FIELD_VS, FIELD_ALT, FIELD_COUNT };

// The texts the set-point fields show, as last written by a display function or a step.
extern char panel_field_text[FIELD_COUNT][256];

// 1 when every character is a decimal digit (an empty text counts), else 0.
int isnumeric(const char* text);

// The field lost the keyboard focus holding `text`: a number of digits becomes the panel value
// and the set-point (true); anything else changes nothing (false) and the text stays as typed.
bool panel_field_typed(PanelField field, const char* text);

// One arrow or wheel step up or down. Shift steps ten times, Ctrl a tenth (or one foot of
// altitude); Ctrl wins when both are held.
void panel_field_step(PanelField field, bool up, bool ctrl, bool shift, bool wheel);

// Ctrl-click on the panel's background: the present flight state becomes the set-points.
void panel_background_ctrl_click();

// The texts of the refresh: mode ("FP", "TR", "FP TR"), target, bearing, distance, status line.
struct PanelReadouts {
    char mode[8];
    char target[16];
    char bearing[32];
    char distance[32];
    char status[160];
};
PanelReadouts panel_readouts();

// The periodic refresh: read-outs and button marks; the panel's widgets follow. Always true.
bool UpdateDlg();
