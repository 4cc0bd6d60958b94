#pragma once
// The one QApplication of a test binary of the desktop (offscreen unless the environment says
// otherwise), made on first use, with the desktop's side of the core's seams installed as the
// program's start does: the panel and the map hear the core's notices, boxes are Qt's.

#include <QApplication>
#include <QWidget>
#include <memory>

#include "cycle_fixture.h"
#include "ui/desktop_notices.h"
#include "ui/frame_state.h"

inline QApplication& test_application()
{
    static int argc = 1;
    static char name[] = "skyvane-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    static const bool installed = (install_desktop(), true);
    (void)installed;
    return application;
}

// The cycle's fixture with the desktop: an (offscreen) widget stands for the autopilot panel.
class DesktopCycleFixture : public CycleFixture {
protected:
    void SetUp() override
    {
        test_application();
        CycleFixture::SetUp();
        panel_ = std::make_unique<QWidget>();
        publish_ap_panel(panel_.get());
    }
    void TearDown() override
    {
        publish_ap_panel(nullptr);
        panel_.reset();
        CycleFixture::TearDown();
    }
    std::unique_ptr<QWidget> panel_;
};
