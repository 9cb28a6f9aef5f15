// readekl: the main window on ECR 1's electronic journal.
#include <QApplication>
#include <QScreen>

#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/StartUp.h"

int main(int argc, char** argv) {
    if (const auto status = StartUp(argc, argv, stdout, stderr)) return *status;
    QApplication app(argc, argv);
    TApplication application;
    TfmMain form;
    TApplication::SetMainForm(&form);
    // Centred on the screen.
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    return app.exec();
}
