/*
 * Connects the core's notice seam to the desktop. One static DesktopNotices object forwards panel
 * refreshes, map frames and route loads to the panel and map code, and install_desktop registers
 * it with the Qt desktop.
 */
#include "ui/desktop_notices.h"

#include "core/message_box.h"
#include "core/notices.h"
#include "efis/efis_state.h"
#include "platform/desktop/desktop.h"
#include "ui/ap_panel.h"

namespace {
class DesktopNotices final : public Notices {
public:
    void panel_refresh() override { panel_refresh_widgets(); }
    void map_frame() override
    {
        // A map frame is drawn only while the map window exists; map_open tests the same pointer.
        if (hEfisWindow) UpdateRadarDlg();
    }
    void route_loaded() override { efis_enable_route_buttons(); }
    bool map_open() const override { return hEfisWindow != nullptr; }
};
}  // namespace

void install_desktop()
{
    static DesktopNotices desktop_notices;
    register_notices(&desktop_notices);
    register_interactive_desktop(&platform::desktop::qt_desktop());
}
