#pragma once
// A private X server for one test process, for tests that need a display (OpenGL, key grabs).
//
// Xvfb picks a free display number itself (-displayfd), so parallel test processes never collide.
// -noreset: by default the server resets whenever its last client disconnects, and a test opening
// the display during that reset fails. The server ends with the test process.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// Starts Xvfb and sets DISPLAY to it. The server's pid, or -1 when it could not be started
// (no Xvfb installed, or the server ended before it listened): DISPLAY is then left alone.
inline pid_t start_private_xvfb()
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The server ends with this process (after its last X call) and keeps off its output,
        // which the test runner reads to the end.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = "";
    ssize_t n = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
    close(fds[0]);
    if (n <= 0) {
        if (pid > 0) waitpid(pid, nullptr, 0);  // it ended without reporting a display
        return -1;
    }
    buf[n] = 0;
    buf[std::strcspn(buf, "\n")] = 0;
    setenv("DISPLAY", (std::string(":") + buf).c_str(), 1);
    return pid;
}

// Declared rather than included: <X11/Xlib.h> defines Bool, Status and None as macros, which
// break Qt and SFML headers included after this one.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char*);
int XCloseDisplay(_XDisplay*);
}

// True when the display named by DISPLAY accepts a connection now.
inline bool x_display_opens()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    _XDisplay* d = XOpenDisplay(name);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

// Makes DISPLAY name a display that opens: the one set, when it answers; else a private Xvfb
// (a DISPLAY left set to a server that is gone is common on build machines). False, with
// DISPLAY unset, when neither works: the caller skips its tests instead of letting a toolkit
// abort on the dead name.
inline bool ensure_x_display()
{
    if (x_display_opens()) return true;
    unsetenv("DISPLAY");
    for (int attempt = 0; attempt < 3; ++attempt) {
        // No Xvfb installed, or a server that ended before it listened (a loaded machine has
        // seen one): tried again, three times in all.
        const pid_t pid = start_private_xvfb();
        if (pid < 0) continue;
        // The server reports its number once it listens; a loaded machine may still be slow to
        // answer the first connection.
        for (int wait = 0; wait < 50; ++wait) {
            if (x_display_opens()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGTERM);
        unsetenv("DISPLAY");
    }
    return false;
}
