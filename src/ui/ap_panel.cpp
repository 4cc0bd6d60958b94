#include "ui/ap_panel.h"

#include <QCloseEvent>

#include "ui/frame.h"
#include "ui/frame_state.h"
#include "ui/session_log.h"

ApPanel::ApPanel(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle("Autopilot Main Panel");
    setAttribute(Qt::WA_DeleteOnClose, false);
}

ApPanel::~ApPanel()
{
    // The panel's own closing steps come before the frame's shutdown steps.
    write_session_closed_lines();
    initmodule = false;
    if (hApWindow == this) hApWindow = nullptr;
}

void ApPanel::closeEvent(QCloseEvent* event)
{
    // Closing the panel ends the program.
    event->ignore();
    request_shutdown();
}

ApPanel* create_ap_panel(QWidget* owner)
{
    auto* panel = new ApPanel(owner);
    hApWindow = panel;
    return panel;
}
