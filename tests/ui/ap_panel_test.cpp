// The panel's widgets: every control of the layout exists under its id, inside the panel, and
// forwards clicks, wheel steps and console lines to the panel logic.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <memory>

#include "../support/desktop_fixture.h"
#include "core/console.h"
#include "core/message_box.h"
#include "core/panel_fields.h"
#include "core/panel_state.h"
#include "efis/efis_map.h"
#include "ui/ap_panel.h"
#include "ui/hot_keys.h"

namespace {

class ApPanelWidgets : public DesktopCycleFixture {
protected:
    void SetUp() override
    {
        DesktopCycleFixture::SetUp();
        publish_ap_panel(nullptr);
        console_reset();
        panel_widget_.reset(create_ap_panel(nullptr));
        ASSERT_EQ(hApWindow, panel_widget_.get());
    }
    void TearDown() override
    {
        panel_widget_.reset();
        DesktopCycleFixture::TearDown();
    }
    template <class T>
    T* control(const char* id)
    {
        return panel_widget_->findChild<T*>(id);
    }
    std::unique_ptr<ApPanel> panel_widget_;
};

TEST_F(ApPanelWidgets, EveryControlExistsInsideThePanel)
{
    for (const char* id : {"40057", "40058", "40059", "40060", "40061", "40072", "40070", "40097", "40064",
                           "40065", "40098", "40067", "40071", "40068", "40069", "1003", "40035", "40052",
                           "40051-up", "40051-down", "40032", "40053", "40031", "40083", "40039", "40045",
                           "40036", "40046", "40047-up", "40074", "40076", "1000", "40080", "1002", "40081",
                           "40082"}) {
        QWidget* w = control<QWidget>(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << id;
        EXPECT_TRUE(panel_widget_->rect().contains(w->parentWidget()->geometry())) << id;
        EXPECT_GT(w->width(), 0) << id;
    }
    // Fixed wing at start: the helicopter buttons are disabled until the list says otherwise.
    EXPECT_FALSE(control<QPushButton>("40064")->isEnabled());
    auto* kind = control<QComboBox>("40076");
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    EXPECT_TRUE(control<QPushButton>("40064")->isEnabled());
    EXPECT_TRUE(app->helicopter);
}

TEST_F(ApPanelWidgets, ClickWheelAndConsoleReachThePanelLogic)
{
    auto* hld = control<QPushButton>("40071");
    app->altitude = 1000.0;
    hld->click();
    EXPECT_TRUE(dlg_buttons[BTN_HLD].engaged);
    EXPECT_TRUE(hld->isChecked());
    EXPECT_TRUE(control<QPushButton>("40068")->isChecked()) << "HLD switches ALT on";
    hld->click();
    EXPECT_FALSE(dlg_buttons[BTN_HLD].engaged);
    EXPECT_FALSE(hld->isChecked());

    // Three small wheel deltas of 40 make one step of the focused altitude field.
    auto* alt = control<QLineEdit>("40046");
    app->panelaltitude = 1234.0;
    alt->setFocus();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(panel_widget_->wheel_steps(40, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(app->panelaltitude, 1300.0);
    EXPECT_STREQ(panel_field_text[FIELD_ALT], "1300");
    EXPECT_EQ(alt->text(), "1300");

    add_keyb_buffer("hello from the program", 0);
    panel_widget_->refresh_console();
    EXPECT_TRUE(control<QPlainTextEdit>("40082")->toPlainText().contains("hello from the program\n>"));
    // Lines added one by one go in at the end; once old text leaves the front the field is
    // written again: either way it shows exactly the console text.
    for (int i = 0; i < 150; ++i) {
        add_keyb_buffer(("reply line " + std::to_string(i)).c_str(), 0);
        panel_widget_->refresh_console();
        std::string expected;
        for (char c : console_text())
            if (c != '\r') expected += c;
        ASSERT_EQ(control<QPlainTextEdit>("40082")->toPlainText().toStdString(), expected) << i;
    }
}

}  // namespace

namespace {

TEST_F(ApPanelWidgets, HotKeysPanTheNorthUpMapOnly)
{
    for (int id = 1; id <= 7; ++id)
        EXPECT_NE(panel_widget_->findChild<QShortcut*>("hotkey-" + QString::number(id)), nullptr) << id;
    mapmode = 0;
    useroffsx = useroffsy = 0;
    hot_key_pressed(1);
    hot_key_pressed(4);
    hot_key_pressed(4);
    EXPECT_EQ(useroffsx, -30);
    EXPECT_EQ(useroffsy, 60);
    mapmode = 1;  // heading up: no panning
    hot_key_pressed(2);
    EXPECT_EQ(useroffsx, -30);
    mapmode = 0;
    useroffsx = useroffsy = 0;
}

}  // namespace

namespace {

TEST_F(ApPanelWidgets, ClosingOffersAnUnsavedImportedPlanForSaving)
{
    fp_imported = true;
    fp_saved = false;
    headless = true;  // nobody to answer: the question is logged and answered No, nothing saved
    panel_widget_.reset();
    EXPECT_NE(session_log().find("Message box 'Skyvane': Save imported flightplan to SKV format ?"), std::string::npos);
    EXPECT_EQ(session_log().find("file dialog"), std::string::npos) << session_log();
    EXPECT_FALSE(fp_saved);

    // Answered Yes, the save dialog follows and the plan is written where it says.
    platform::desktop::ScriptedDesktop scripted;
    use_desktop(&scripted);
    const std::string chosen = (log_dir_ / "imported.txt").string();
    scripted.queue_box_answer(IDYES);
    scripted.queue_file_answer(chosen);
    panel_widget_.reset(create_ap_panel(nullptr));
    panel_widget_.reset();
    use_desktop(nullptr);
    ASSERT_EQ(scripted.boxes.size(), 1u);
    EXPECT_EQ(scripted.boxes[0].buttons, platform::desktop::Buttons::yes_no);
    EXPECT_EQ(scripted.boxes[0].icon, platform::desktop::Icon::warning);
    ASSERT_EQ(scripted.file_requests.size(), 1u);
    EXPECT_TRUE(scripted.file_requests[0].save);
    EXPECT_TRUE(fp_saved);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    fp_imported = false;
}

}  // namespace
