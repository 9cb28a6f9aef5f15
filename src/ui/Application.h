#pragma once
// What the program uses of an application object: the main thread's service of
// synchronised calls from workers, the main form, the default title and the
// default display of a failure. Main thread only.

#include <QString>

#include <exception>
#include <string>
#include <string_view>

class QWidget;

// Connects Qt's event loop to the queue of synchronised calls for as long as it
// lives: a worker's call wakes the loop, which runs it. One at a time, created
// after the QApplication and destroyed before it.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static QWidget* MainForm();
    static void SetMainForm(QWidget* form);
};

// The default title made from an executable's file name: the name up to its
// first '.', every letter after the first in lower case.
QString DefaultTitle(QString fileName);
// The title of this process's message boxes.
QString ApplicationTitle();
// The text of the failure box for a message in the system's 8-bit code page: a
// period is appended when the message is not empty and ends in a character whose
// code is above '.'; CR LF line breaks become Qt's.
QString ExceptionBoxText(std::string_view message);
// The default display of a failure: a modal critical box with an OK button.
void ShowException(const std::exception& e);

// Runs a handler of a Qt signal and shows any failure instead of letting it reach
// Qt's event loop.
template <class F>
void HandleExceptions(F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
