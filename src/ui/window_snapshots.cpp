/*
 * Saves a PNG of every titled top-level window that holds controls, and of each menu of its menu
 * bars, into one directory, returning how many files were written. file_name turns titles into
 * lowercase, hyphen-separated file names.
 */
#include "ui/window_snapshots.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "ui/frame_state.h"

namespace {

// "Autopilot Main Panel" -> "autopilot-main-panel"; "&File" -> "file".
std::string file_name(const QString& title)
{
    std::string out;
    for (char c : title.toStdString()) {
        // Letters and digits are kept lowercased; any other run of characters becomes one hyphen,
        // except '&', which vanishes, and no hyphen leads. Example: 'Skyvane Options' gives
        // 'skyvane-options'.
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
        else if (c != '&' && !out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A title with no letters or digits gives 'window'.
    return out.empty() ? "window" : out;
}

bool has_controls(const QWidget* w)
{
    // Only direct children count, and child windows are not controls.
    for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow()) return true;
    return false;
}

bool save(QWidget* w, const std::filesystem::path& path)
{
    w->ensurePolished();
    // adjustSize resizes the widget to its size hint, so the picture shows the window at that size
    // rather than as the user left it.
    w->adjustSize();
    const QPixmap picture = w->grab();
    if (!picture.isNull() && picture.save(QString::fromStdString(path.string()), "PNG")) return true;
    std::fprintf(stderr, "skyvane: --snapshot-windows: could not write '%s'\n", path.c_str());
    return false;
}

}  // namespace

int snapshot_windows(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "skyvane: --snapshot-windows: cannot create '%s': %s\n", dir.c_str(),
                     ec.message().c_str());
        // Nothing is attempted when the directory cannot be made.
        return 0;
    }
    int written = 0;
    // Popup menus are top-level widgets too; they are skipped here and captured through the menu
    // bars instead.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The hidden main window has no controls of its own (its children are windows).
        if (w->windowTitle().isEmpty() || qobject_cast<QMenu*>(w) || !has_controls(w)) continue;
        // The autopilot panel is "panel.png"; other windows are named after their titles.
        const std::string name = w == hApWindow ? "panel" : file_name(w->windowTitle());
        if (save(w, std::filesystem::path(dir) / (name + ".png"))) ++written;
        for (QMenuBar* bar : w->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                if (QMenu* menu = a->menu())
                    if (save(menu, std::filesystem::path(dir) / ("menu-" + file_name(menu->title()) + ".png")))
                        ++written;
    }
    return written;
}
