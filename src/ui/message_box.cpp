#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "ui/session_log.h"

bool headless = false;

namespace {
// The answer a user gets by pressing Enter: the first button.
int default_answer(unsigned type)
{
    switch (type & 0xF) {
        case MB_YESNO: return IDYES;
        default: return IDOK;
    }
}
}  // namespace

int MessageBox(const char* text, const char* caption, unsigned type)
{
    if (headless || !QApplication::instance()) {
        const std::string line = std::string("Message box '") + caption + "': " + text;
        write_dbgline(line.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        return default_answer(type);
    }
    QMessageBox box;
    box.setWindowTitle(QString::fromLocal8Bit(caption));
    box.setText(QString::fromLocal8Bit(text));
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
