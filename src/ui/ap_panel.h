#pragma once
// The autopilot panel's window. Its buttons, fields and console are added with the panel itself;
// for now it is the window whose existence opens the control cycle's gate and whose closing ends
// the program.

#include <QWidget>

class ApPanel : public QWidget {
    Q_OBJECT
public:
    explicit ApPanel(QWidget* owner = nullptr);
    ~ApPanel() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Creates the panel and publishes it as hApWindow. Returns null on failure.
ApPanel* create_ap_panel(QWidget* owner);
