// The desktop seam's three implementations: what each answers, shows, logs and records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace pd = platform::desktop;

namespace {

// The single QApplication for the whole test binary, created on first use by application() and
// deleted by ApplicationEnd.
QApplication* qt_application = nullptr;

// Builds the application once; argc and argv are static because QApplication requires them to stay
// valid for its lifetime.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "desktop-tests";
    static char* argv[] = {name, nullptr};
    // Without a display, the offscreen platform is used unless the environment already names one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qt_application) qt_application = new QApplication(argc, argv);
    return *qt_application;
}

// The application goes before the exit handlers run: the keyboard device the key events below
// create must be torn down while Qt's own globals still exist.
class ApplicationEnd : public ::testing::Environment {
public:
    // A global environment's TearDown runs after all tests, which is before the exit handlers.
    void TearDown() override
    {
        delete qt_application;
        qt_application = nullptr;
    }
};
// The variable exists only so AddGlobalTestEnvironment runs during static initialisation; gtest
// takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const application_end =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnd);

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // Collecting each desktop log line lets the tests count what was logged.
        pd::set_log_sink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        // Resetting the sink keeps later logging out of this fixture's destroyed vector; deleting
        // top-level widgets removes boxes a test left open, so the next test starts with none.
        pd::set_log_sink({});
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    }
    std::vector<std::string> log_;
};

// With unattended 0, the cases below show the default: answer_ok for ok and ok_cancel, answer_yes
// for yes_no.
pd::Box box(const char* text, const char* title, pd::Buttons buttons, pd::Icon icon, int unattended = 0)
{
    pd::Box b;
    b.text = text;
    b.title = title;
    b.buttons = buttons;
    b.icon = icon;
    b.unattended_answer = unattended;
    return b;
}

TEST_F(Desktop, HeadlessLogsEveryBoxAndTakesItsUnattendedAnswer)
{
    pd::Desktop& d = pd::headless_desktop();
    const struct {
        pd::Buttons buttons;
        int unattended;
        int answer;
    } cases[] = {
        {pd::Buttons::ok, 0, pd::answer_ok},
        {pd::Buttons::ok_cancel, 0, pd::answer_ok},
        {pd::Buttons::yes_no, 0, pd::answer_yes},
        {pd::Buttons::yes_no, pd::answer_no, pd::answer_no},  // "save the imported plan?" at shutdown
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.message_box(box("Question ?", "Skyvane", c.buttons, pd::Icon::warning, c.unattended)), c.answer);
    ASSERT_EQ(log_.size(), 4u);
    // Each box logs one line of the form "Message box 'title': text".
    EXPECT_EQ(log_[0], "Message box 'Skyvane': Question ?");

    pd::TextRequest request;
    request.prompt = "Enter 4 letter ICAO search string:";
    request.title = "Skyvane";
    // Headless answers without asking anyone: the text request cancels, no file is chosen, and the
    // shell open fails, while the clipboard round-trips the text.
    EXPECT_EQ(d.request_text(request).result, pd::answer_cancel);
    pd::FileRequest file;
    file.filter = "Flightplan files (*.txt)";
    EXPECT_FALSE(d.choose_file(file).has_value());
    EXPECT_FALSE(d.open_with_shell("/tmp/x.kml"));
    EXPECT_TRUE(d.set_clipboard_text("KSFO KOAK"));
    EXPECT_EQ(d.clipboard_text(), "KSFO KOAK");
    // The 7 lines are the 4 boxes plus the text request, the file dialog and the shell open; the
    // clipboard calls add none.
    EXPECT_EQ(log_.size(), 7u) << "text request, file dialog and shell open are logged";
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "nothing was built";
}

TEST_F(Desktop, ScriptedTakesQueuedAnswersInOrderAndRecordsTheRequests)
{
    pd::ScriptedDesktop d;
    d.queue_box_answer(pd::answer_no);
    d.queue_box_answer(pd::answer_cancel);
    d.queue_text_answer(pd::answer_ok, "KSFO");
    d.queue_file_answer(std::string("/tmp/plan.txt"));
    EXPECT_EQ(d.message_box(box("a", "Skyvane", pd::Buttons::yes_no, pd::Icon::none)), pd::answer_no);
    EXPECT_EQ(d.message_box(box("b", "Skyvane", pd::Buttons::ok_cancel, pd::Icon::none)), pd::answer_cancel);
    // The queue empty: the unattended answer, as headless.
    EXPECT_EQ(d.message_box(box("c", "Skyvane", pd::Buttons::yes_no, pd::Icon::none)), pd::answer_yes);
    // A queued text answer supplies both the result and the text; the second request, with the
    // queue empty, cancels.
    const pd::TextReply reply = d.request_text({});
    EXPECT_EQ(reply.result, pd::answer_ok);
    EXPECT_EQ(reply.text, "KSFO");
    EXPECT_EQ(d.request_text({}).result, pd::answer_cancel);
    EXPECT_EQ(d.choose_file({}), std::optional<std::string>("/tmp/plan.txt"));
    EXPECT_FALSE(d.choose_file({}).has_value());
    // With clipboard_available false, set_clipboard_text fails.
    d.clipboard_available = false;
    EXPECT_FALSE(d.set_clipboard_text("x"));
    // The scripted desktop records the path in opened and reports success.
    EXPECT_TRUE(d.open_with_shell("/tmp/a.kml"));
    // boxes records every box, including the one answered unattended.
    ASSERT_EQ(d.boxes.size(), 3u);
    EXPECT_EQ(d.boxes[2].text, "c");
    EXPECT_EQ(d.text_requests.size(), 2u);
    EXPECT_EQ(d.file_requests.size(), 2u);
    EXPECT_EQ(d.opened, std::vector<std::string>{"/tmp/a.kml"});
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

// The Qt box keeps the caller's title, text, icon and buttons; the default button answers Enter,
// Escape answers Cancel or No.
TEST_F(Desktop, QtBoxesShowTheirTextButtonsAndIcon)
{
    const struct {
        pd::Buttons buttons;
        pd::Icon icon;
        QMessageBox::Icon shown_icon;
        QMessageBox::StandardButtons shown;
        int how;  // 0 Enter (the default button), 1 Escape, 2 the close box
        int answer;
    } cases[] = {
        {pd::Buttons::ok, pd::Icon::information, QMessageBox::Information, QMessageBox::Ok, 0, pd::answer_ok},
        {pd::Buttons::ok, pd::Icon::information, QMessageBox::Information, QMessageBox::Ok, 2, pd::answer_ok},
        {pd::Buttons::ok_cancel, pd::Icon::warning, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, 0,
         pd::answer_ok},
        {pd::Buttons::ok_cancel, pd::Icon::warning, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, 1,
         pd::answer_cancel},
        {pd::Buttons::ok_cancel, pd::Icon::warning, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, 2,
         pd::answer_cancel},
        {pd::Buttons::yes_no, pd::Icon::error, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, 0,
         pd::answer_yes},
        {pd::Buttons::yes_no, pd::Icon::none, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, 1,
         pd::answer_no},
        {pd::Buttons::yes_no, pd::Icon::none, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, 2,
         pd::answer_no},
    };
    for (const auto& c : cases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title, text;
        // A zero-delay timer fires once the box's modal loop runs, so the lambda finds the box as
        // the active modal widget, records what it shows, and ends it.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            icon = shown->icon();
            buttons = shown->standardButtons();
            title = shown->windowTitle();
            text = shown->text();
            const int key = c.how == 0 ? Qt::Key_Return : Qt::Key_Escape;
            if (c.how == 2) {
                // Closing an Ok-only box answers ok; for the other box kinds it answers cancel or
                // no, the same as Escape.
                shown->close();
            } else {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(shown, &press);
            }
        });
        EXPECT_EQ(pd::qt_desktop().message_box(box("Overwrite existing file ?", "Skyvane", c.buttons, c.icon)), c.answer);
        EXPECT_EQ(icon, c.shown_icon);
        EXPECT_EQ(buttons, c.shown);
        EXPECT_EQ(title, "Skyvane");
        EXPECT_EQ(text, "Overwrite existing file ?");
    }
    EXPECT_TRUE(log_.empty()) << "a box the operator sees is not logged";
}

// A box that may not wait is shown and left open; the caller goes on with its unattended answer.
TEST_F(Desktop, QtBoxThatMayNotWaitStaysOpenWithoutALoop)
{
    pd::Box b = box("METAR KSFO 121856Z 28012KT", "SKV METAR (AIRPORT)", pd::Buttons::ok, pd::Icon::none);
    // With wait false, message_box returns answer_ok at once and leaves the box open and
    // non-modal.
    b.wait = false;
    EXPECT_EQ(pd::qt_desktop().message_box(b), pd::answer_ok);
    QMessageBox* open = nullptr;
    // The box is found among the top-level widgets; the fixture's TearDown deletes it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w)) open = m;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_FALSE(open->isModal());
    EXPECT_EQ(open->windowTitle(), "SKV METAR (AIRPORT)");
}

TEST_F(Desktop, QtTextRequestStartsEmptyAndCancelIsTwo)
{
    pd::TextRequest request;
    request.prompt = "Enter the search string / substring:";
    request.title = "Skyvane";
    // The field is filled with KOAK in both runs, but only the accepted reply carries it; the
    // rejected reply's text is empty.
    for (const bool accept : {true, false}) {
        QString shown_prompt, start_text;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown_prompt = dialog->labelText();
            start_text = dialog->textValue();
            dialog->setTextValue("KOAK");
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        const pd::TextReply reply = pd::qt_desktop().request_text(request);
        EXPECT_EQ(shown_prompt, "Enter the search string / substring:");
        EXPECT_TRUE(start_text.isEmpty());
        EXPECT_EQ(reply.result, accept ? pd::answer_ok : pd::answer_cancel);
        EXPECT_EQ(reply.text, accept ? "KOAK" : "");
    }
}

TEST_F(Desktop, QtFileDialogIsQtsOwnAndReturnsTheChosenPath)
{
    // The process id in the directory name keeps parallel runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("skyvane-desktop-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.txt") << "x\n";
    pd::FileRequest request;
    request.directory = dir.string();
    request.filter = "Flightplan files (*.txt);;All files (*.*)";
    request.save = true;
    request.proposed_name = "KSFO_KOAK.txt";
    request.default_suffix = "txt";
    bool native = true;
    QString proposed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Qt's own dialog is required here; the test finds the name field inside it by object name
        // and checks the proposed name.
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name) proposed = name->text();
        // The name has no suffix; with default_suffix "txt" the result is dir/new-plan.txt.
        dialog->selectFile("new-plan");
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    const std::optional<std::string> chosen = pd::qt_desktop().choose_file(request);
    EXPECT_FALSE(native);
    EXPECT_EQ(proposed, "KSFO_KOAK.txt");
    EXPECT_EQ(chosen, std::optional<std::string>((dir / "new-plan.txt").string()));

    // In open mode, closing the dialog chooses nothing.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    request.save = false;
    EXPECT_FALSE(pd::qt_desktop().choose_file(request).has_value());
    std::filesystem::remove_all(dir);
}

TEST_F(Desktop, QtClipboardRoundTrip)
{
    // The offscreen platform still holds the text for clipboard_text to read back.
    ASSERT_TRUE(pd::qt_desktop().set_clipboard_text("WP1 WP2 WP3"));
    EXPECT_EQ(pd::qt_desktop().clipboard_text(), "WP1 WP2 WP3");
}

}  // namespace
