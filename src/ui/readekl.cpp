// readekl: the main window on a register's electronic journal (ECR 1 unless told).
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <optional>

#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/StartUp.h"
#include "window/HandleExceptions.h"

int main(int argc, char** argv) {
    TReadeklArguments arguments;
    if (const auto status = StartUp(argc, argv, stdout, stderr, &arguments)) return *status;
    std::optional<TPlatformStartGuard> starting(std::in_place, stderr);
    QApplication app(argc, argv);
    starting.reset();
    TApplication application;
    TfmMain form(arguments.Ecr);
    TApplication::SetMainForm(&form);
    // Centred on the screen.
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    // readekl FILE: opened once the window is up, so a failure's box has it as its owner.
    if (!arguments.File.empty())
        QTimer::singleShot(0, &form, [&form, file = arguments.File] {
            HandleExceptions([&] { form.OpenExport(file); }, ShowException);
        });
    return app.exec();
}
