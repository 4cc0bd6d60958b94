// skyvane: the autopilot and copilot beside the simulator.
#include <QApplication>
#include <cstdio>
#include <string>

#include "ui/frame.h"

int main(int argc, char** argv)
{
    FrameOptions options;
    std::string error;
    bool help = false;
    if (!parse_frame_options(argc, argv, options, error, help)) {
        std::fprintf(stderr, "skyvane: %s\n%s", error.c_str(), frame_usage());
        return 2;
    }
    if (help) {
        std::fputs(frame_usage(), stdout);
        return 0;
    }
    // Without a display Qt aborts unless told to use its offscreen platform.
    if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return WinMain(options);
}
