#pragma once
// What the program uses of an application object: the main thread's service of
// synchronised calls from workers, the main form, the program's icon, the
// default title and the default display of a failure. The rules behind the
// texts are the toolkit-free ones of window/WindowTexts. Main thread only.

#include <QIcon>
#include <QString>

#include <exception>
#include <string>
#include <string_view>

class QWidget;

// Connects Qt's event loop to the queue of synchronised calls for as long as it
// lives: a worker's call wakes the loop, which runs it; and gives every window
// the program's icon. One at a time, created after the QApplication and
// destroyed before it.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static QWidget* MainForm();
    static void SetMainForm(QWidget* form);
};

// The shipped icon (packaging/readekl.svg), drawn at the usual sizes.
QIcon ProgramIcon();

// DefaultTitle of window/WindowTexts for a Qt string.
QString DefaultTitle(const QString& fileName);
// The title of this process's message boxes.
QString ApplicationTitle();
// FailureBoxText of window/WindowTexts, decoded from CP1251 for display; CR LF
// line breaks become Qt's.
QString ExceptionBoxText(std::string_view message);
// The default display of a failure: a modal critical box with an OK button. The
// message is shown as plain text: server bytes and system texts are never read
// as markup.
void ShowException(const std::exception& e);
