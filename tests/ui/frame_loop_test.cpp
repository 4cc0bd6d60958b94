// The frame's message loop in this process, with shown (offscreen) windows: what ends it and what
// must not. A binary of its own: WinMain leaves the program's globals as a shutdown leaves them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/frame.h"
#include "app/options.h"
#include "core/message_box.h"
#include "ui/frame_state.h"

namespace {

// Rejects the modal dialog on top once one is up, as Escape would; tries for a while.
void reject_modal_dialog(int tries_left)
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->done(QDialog::Rejected);
        return;
    }
    if (tries_left > 0) QTimer::singleShot(20, [tries_left] { reject_modal_dialog(tries_left - 1); });
}

// The panels belong to the hidden main window, so a box without an owner is the only window Qt
// counts as a main one: closing it must not end the program (Qt's quit when the last window closes).
TEST(FrameLoop, ClosingABoxWithoutOwnerKeepsTheProgramRunning)
{
    // Made and destroyed here: a static one would outlive Qt's own statics at exit.
    static int argc = 1;
    static char name[] = "frame-loop-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("skyvane-frame-loop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::filesystem::current_path(home);

    FrameOptions options;
    options.fast = true;  // the virtual clock: ticks back to back, nothing waits for real time
    int answer = -1;
    bool panel_after_box = false;
    // Twice deferred: the frame's own first turn of the loop lets boxes wait.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            reject_modal_dialog(250);
            answer = MessageBox("Waypoints copied to clipboard.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
            QTimer::singleShot(200, [&] {
                panel_after_box = hApWindow != nullptr;
                request_shutdown();
            });
        });
    });
    // Should the loop never end by itself, nothing else would end it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { request_shutdown(); });
    watchdog.start(60000);
    const int exit_code = WinMain(options);
    watchdog.stop();

    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(home);
    EXPECT_EQ(answer, IDOK) << "the box was closed without a button: its escape answer";
    EXPECT_TRUE(panel_after_box) << "closing the box ended the program";
    EXPECT_EQ(exit_code, 0);
}

}  // namespace
