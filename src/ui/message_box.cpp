/*
 * Shows a message box or a one-line text request, taking in turn a queued scripted answer, then
 * the default answer when headless or without a Qt application, and only otherwise a real Qt
 * dialog. Every path that shows no dialog logs caption and text through log_box, so scripted and
 * headless runs leave the same trace. Each call empties one entry from the front of its queue.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "ui/session_log.h"

bool headless = false;

namespace {
// Consumed only by MessageBox; input_answers only by InputBox, so the two scripts never take each
// other's entries.
std::deque<int> box_answers;
std::deque<std::pair<int, std::string>> input_answers;

void log_box(const char* caption, const char* text)
{
    const std::string line = std::string("Message box '") + caption + "': " + text;
    write_dbgline(line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The answer a user gets by pressing Enter: the first button.
int default_answer(unsigned type)
{
    // The low nibble selects the buttons; MB_OKCANCEL also defaults to IDOK, and icon bits such as
    // 0x10 are masked away.
    switch (type & 0xF) {
        case MB_YESNO: return IDYES;
        default: return IDOK;
    }
}
}  // namespace

int MessageBox(const char* text, const char* caption, unsigned type)
{
    if (!box_answers.empty()) {
        log_box(caption, text);
        const int answer = box_answers.front();
        box_answers.pop_front();
        return answer;
    }
    if (headless || !QApplication::instance()) {
        log_box(caption, text);
        return default_answer(type);
    }
    QMessageBox box;
    box.setWindowTitle(QString::fromLocal8Bit(caption));
    box.setText(QString::fromLocal8Bit(text));
    // Example: MB_OKCANCEL | MB_ICONERROR is 0x11; 0xF0 leaves 0x10 for the critical icon, 0xF
    // leaves 0x1 for OK and Cancel. Button values other than OKCANCEL and YESNO get a single OK.
    switch (type & 0xF0) {
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        default: break;
    }
    switch (type & 0xF) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
            return IDOK;
    }
}

int InputBox(QWidget* owner, const char* prompt, const char* title, char* buffer, std::size_t length)
{
    if (!buffer || length == 0) return 0;
    std::string text;
    // Starts as cancelled; a queued result is returned as queued, even a value other than 1 or 2.
    int result = 2;
    if (!input_answers.empty()) {
        log_box(title, prompt);
        result = input_answers.front().first;
        text = input_answers.front().second;
        input_answers.pop_front();
    } else if (headless || !QApplication::instance()) {
        log_box(title, prompt);
        return 2;
    } else {
        bool ok = false;
        const QString typed = QInputDialog::getText(owner, QString::fromLocal8Bit(title), QString::fromLocal8Bit(prompt),
                                                    QLineEdit::Normal, QString(), &ok);
        result = ok ? 1 : 2;
        text = typed.toLocal8Bit().toStdString();
    }
    // Only OK touches the buffer; snprintf cuts the text to length - 1 characters and always
    // terminates it.
    if (result == 1) std::snprintf(buffer, length, "%s", text.c_str());
    return result;
}

void queue_box_answer(int answer) { box_answers.push_back(answer); }
void queue_input_answer(int result, const std::string& text) { input_answers.emplace_back(result, text); }
void clear_queued_answers()
{
    box_answers.clear();
    input_answers.clear();
}
