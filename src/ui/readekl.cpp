// readekl: the main window on a register's electronic journal (ECR 1 unless told).
#include <QApplication>
#include <QScreen>

#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/StartUp.h"

int main(int argc, char** argv) {
    TReadeklArguments arguments;
    if (const auto status = StartUp(argc, argv, stdout, stderr, &arguments)) return *status;
    QApplication app(argc, argv);
    TApplication application;
    TfmMain form(arguments.Ecr);
    TApplication::SetMainForm(&form);
    // Centred on the screen.
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    return app.exec();
}
