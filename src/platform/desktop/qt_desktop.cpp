// The desktop on Qt Widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

namespace {

// Both directions use the local 8-bit encoding, matching the byte strings that callers hold.
QString text_of(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string text_of(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Maps a QMessageBox standard button to the caller's answer numbers. Any button other than Cancel,
// Yes or No, including Ok, counts as answer_ok.
int answer_of(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return answer_cancel;
    case QMessageBox::Yes: return answer_yes;
    case QMessageBox::No: return answer_no;
    default: return answer_ok;
    }
}

class QtDesktop final : public Desktop {
public:
    int message_box(const Box& box) override
    {
        // With no application object there is no widget to show, so the box takes the headless
        // path: it is logged and answered unattended.
        if (!QApplication::instance()) return headless_desktop().message_box(box);
        // The box is allocated on the heap because a box that does not wait must outlive this call
        // and delete itself when closed.
        auto* dialog = new QMessageBox(box.owner);
        dialog->setWindowTitle(text_of(box.title));
        dialog->setText(text_of(box.text));
        switch (box.icon) {
        case Icon::information: dialog->setIcon(QMessageBox::Information); break;
        case Icon::warning: dialog->setIcon(QMessageBox::Warning); break;
        case Icon::error: dialog->setIcon(QMessageBox::Critical); break;
        case Icon::none: break;
        }
        // The first button is the default one, as Enter answers.
        switch (box.buttons) {
        case Buttons::ok_cancel:
            dialog->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            dialog->setDefaultButton(QMessageBox::Ok);
            dialog->setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::yes_no:
            dialog->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            dialog->setDefaultButton(QMessageBox::Yes);
            dialog->setEscapeButton(QMessageBox::No);
            break;
        case Buttons::ok:
            dialog->setStandardButtons(QMessageBox::Ok);
            dialog->setDefaultButton(QMessageBox::Ok);
            break;
        }
        // Without waiting, the answer comes from unattended_answer(box), not from the click. A
        // later click only closes the window.
        if (!box.wait) {
            // Shown and left to the operator; nothing waits for the click.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setModal(false);
            dialog->show();
            return unattended_answer(box);
        }
        // exec runs a nested event loop until the box is closed.
        dialog->exec();
        // Closed without a button (the window's close box): the escape answer, Cancel or No.
        QAbstractButton* clicked = dialog->clickedButton();
        // Example: a yes_no box closed with its window's close box has no clicked button, so the
        // answer is answer_no (7).
        int answer = clicked ? answer_of(dialog->standardButton(clicked))
                             : (box.buttons == Buttons::ok_cancel ? answer_cancel
                                : box.buttons == Buttons::yes_no  ? answer_no
                                                                  : answer_ok);
        // Only the non-waiting box has WA_DeleteOnClose, so the modal one is deleted here.
        delete dialog;
        return answer;
    }

    TextReply request_text(const TextRequest& request) override
    {
        // With no application object this returns answer_failed, whereas the headless desktop
        // returns answer_cancel for the same request.
        if (!QApplication::instance()) return {answer_failed, {}};
        QInputDialog dialog(request.owner);
        dialog.setWindowTitle(text_of(request.title));
        dialog.setLabelText(text_of(request.prompt));
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(QString());  // the field starts empty
        if (dialog.exec() != QDialog::Accepted) return {answer_cancel, {}};
        return {answer_ok, text_of(dialog.textValue())};
    }

    std::optional<std::string> choose_file(const FileRequest& request) override
    {
        if (!QApplication::instance()) return std::nullopt;
        QFileDialog dialog(request.owner, text_of(request.title), text_of(request.directory), text_of(request.filter));
        // Qt's own dialog is used, never the platform's native one, so the options below apply the
        // same way everywhere.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Save dialogs accept any name, including a file that does not exist yet. Open dialogs
        // accept only an existing file.
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!request.default_suffix.empty()) dialog.setDefaultSuffix(text_of(request.default_suffix));
        if (!request.proposed_name.empty()) dialog.selectFile(text_of(request.proposed_name));
        // A rejected dialog and an accepted one with no selection are both treated as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return text_of(dialog.selectedFiles().first());
    }

    bool set_clipboard_text(const std::string& text) override
    {
        // Only a GUI application has a clipboard. Under a plain core application, or with none,
        // the write fails and returns false.
        QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                              : nullptr;
        if (!clipboard) return false;
        clipboard->setText(text_of(text));
        return true;
    }

    std::string clipboard_text() override
    {
        // Without a GUI application the clipboard reads as empty text.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
        return text_of(QGuiApplication::clipboard()->text());
    }

    bool open_with_shell(const std::string& path) override
    {
        // The path is turned into a file URL, so the desktop opens it with the program registered
        // for its kind.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(text_of(path)));
    }
};

}  // namespace

Desktop& qt_desktop()
{
    // A single instance, built on the first call and shared by every caller.
    static QtDesktop desktop;
    return desktop;
}

}  // namespace platform::desktop
