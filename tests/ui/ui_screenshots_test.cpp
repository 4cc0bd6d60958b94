// Pictures of the panel, the options dialog, the text request, a message box and the six menus at
// the scale QT_SCALE_FACTOR sets (CTest runs this binary at 1 and at 2), written to
// build/artifacts/ui/<name>-scale<N>.png for people to look at. No golden images: each picture is
// checked for its size (the widget's at the scale), for being more than one colour, for dark text
// pixels, and its widgets for fonts that resolved to an installed family and captions that fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/console.h"
#include "core/message_box.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "ui/ap_panel.h"
#include "ui/desktop_notices.h"
#include "ui/frame_state.h"
#include "ui/options_dialog.h"

namespace {

int scale()
{
    const char* s = std::getenv("QT_SCALE_FACTOR");
    return s && *s ? std::max(1, static_cast<int>(std::lround(std::atof(s)))) : 1;
}

std::filesystem::path artifacts()
{
    const std::filesystem::path dir = std::filesystem::path(SKYVANE_TEST_ARTIFACTS_DIR) / "ui";
    std::filesystem::create_directories(dir);
    return dir;
}

// What a picture of a widget must show: its size at the scale, more than one colour, and some
// dark (text) pixels on the light window background.
void check_picture(const QImage& image, const QWidget* w, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_FALSE(image.isNull());
    const int s = scale();
    EXPECT_EQ(image.width(), w->width() * s);
    EXPECT_EQ(image.height(), w->height() * s);
    EXPECT_GE(w->width(), 60);
    EXPECT_GE(w->height(), 30);
    std::set<QRgb> colours;
    long dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (colours.size() < 64) colours.insert(c);
            if (qGray(c) < 100) ++dark;
        }
    EXPECT_GT(colours.size(), 2u) << "one colour";
    EXPECT_GT(dark, 40L * s * s) << "no text drawn";
}

// Every caption in `w` is drawn in an installed family that has its letters, and fits its widget.
void check_captions(const QWidget* w, const std::string& name)
{
    SCOPED_TRACE(name);
    const QStringList families = QFontDatabase::families();
    int captions = 0;
    const auto check = [&](const QWidget* c, const QString& text, int room) {
        if (text.trimmed().isEmpty() || !c->isVisibleTo(w)) return;
        ++captions;
        const QFontInfo info(c->font());
        EXPECT_TRUE(families.contains(info.family())) << text.toStdString() << ": " << info.family().toStdString();
        const QRawFont raw = QRawFont::fromFont(c->font());
        for (QChar ch : text)
            if (ch.isLetterOrNumber()) {
                EXPECT_TRUE(raw.supportsCharacter(ch)) << text.toStdString() << ": no glyph for " << int(ch.unicode());
                break;
            }
        QString shown = text;
        shown.remove('&');  // access-key marks are not drawn
        EXPECT_LE(c->fontMetrics().horizontalAdvance(shown), room) << "clipped: " << text.toStdString();
    };
    for (const QPushButton* b : w->findChildren<QPushButton*>())
        check(b, b->text(), b->contentsRect().width());
    for (const QCheckBox* b : w->findChildren<QCheckBox*>())
        // The box itself and its spacing come before the text.
        check(b, b->text(), b->width() - b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) -
                                  b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b));
    for (const QComboBox* b : w->findChildren<QComboBox*>()) {
        // The closed list shows its items in the field left of the arrow.
        QStyleOptionComboBox option;
        option.initFrom(b);
        option.editable = b->isEditable();
        const int room = b->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, b).width();
        for (int i = 0; i < b->count(); ++i) check(b, b->itemText(i), room);
    }
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (!l->wordWrap()) check(l, l->text(), l->contentsRect().width());
    EXPECT_GT(captions, 0);
}

QImage save(QWidget* w, const std::string& name)
{
    w->ensurePolished();
    const QImage image = w->grab().toImage();
    const std::filesystem::path path = artifacts() / (name + "-scale" + std::to_string(scale()) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
    std::printf("picture: %s\n", path.c_str());
    return image;
}

class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "ui-screenshots";
        static char* argv[] = {name, nullptr};
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = new QApplication(argc, argv);
        install_desktop();  // boxes are Qt's, as in the program
    }
    static void TearDownTestSuite()
    {
        delete application_;
        application_ = nullptr;
    }

    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("skyvane-shots-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);  // the options dialog reads skyvane.ini here
        ASSERT_TRUE(open_session_log(dir_.string()));
        headless = false;  // the Qt boxes, shown (offscreen) and waiting
        set_boxes_may_wait(true);
        create_autopilot();
        console_reset();
        panel_.reset(create_ap_panel(nullptr));
        ASSERT_TRUE(panel_);
        app->targetaltitude = 5000.0 * FEET;
        update_alt_display();
        add_keyb_buffer("Altitude set to 5000 ft.", 0);
        UpdateDlg();
        panel_->show();
    }
    void TearDown() override
    {
        panel_.reset();
        destroy_autopilot();
        close_session_log();
        std::filesystem::current_path(cwd_);
        std::filesystem::remove_all(dir_);
    }

    // Runs `open` (which waits for its modal dialog); once the dialog is up it is pictured,
    // checked, and rejected. False when no dialog came up.
    bool picture_modal(const std::string& name, const std::function<void()>& open)
    {
        bool pictured = false;
        std::function<void(int)> look = [&](int tries) {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (tries > 0) QTimer::singleShot(20, [&look, tries] { look(tries - 1); });
                return;
            }
            check_picture(save(dialog, name), dialog, name);
            check_captions(dialog, name);
            pictured = true;
            dialog->done(QDialog::Rejected);
        };
        QTimer::singleShot(0, [&look] { look(250); });
        open();
        return pictured;
    }

    static QApplication* application_;
    std::filesystem::path dir_, cwd_;
    std::unique_ptr<ApPanel> panel_;
};
QApplication* Screenshots::application_ = nullptr;

TEST_F(Screenshots, PanelAndItsSixMenus)
{
    check_picture(save(panel_.get(), "panel"), panel_.get(), "panel");
    check_captions(panel_.get(), "panel");
    int menus = 0;
    for (QMenuBar* bar : panel_->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (QMenu* menu = a->menu()) {
                QString title = menu->title();
                const std::string name = "menu-" + title.remove('&').replace(' ', '-').toLower().toStdString();
                menu->adjustSize();
                check_picture(save(menu, name), menu, name);
                ++menus;
            }
    EXPECT_EQ(menus, 6);
}

TEST_F(Screenshots, OptionsDialog)
{
    ASSERT_TRUE(open_options_dialog(panel_.get()));
    ASSERT_NE(hOptionsPanel, nullptr);
    check_picture(save(hOptionsPanel, "options"), hOptionsPanel, "options");
    check_captions(hOptionsPanel, "options");
    hOptionsPanel->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Screenshots, TextRequestAndMessageBox)
{
    char answer[256] = "unchanged";
    EXPECT_TRUE(picture_modal("inputbox", [&] {
        EXPECT_EQ(InputBox(panel_.get(), "Enter the ICAO code of the airport:", "Skyvane", answer, sizeof answer), IDCANCEL);
    }));
    EXPECT_STREQ(answer, "unchanged");
    EXPECT_TRUE(picture_modal("messagebox", [] {
        EXPECT_EQ(MessageBox("You must save imported flightplans to SKV format before running !",
                             "Skyvane info screen", MB_OKCANCEL | MB_ICONEXCLAMATION),
                  IDCANCEL);
    }));
}

}  // namespace
