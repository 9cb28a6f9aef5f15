// readekl.exe: the main window on a register's electronic journal (ECR 1 unless
// told), native Win32.
#include <windows.h>

#include <exception>

#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"
#include "win32/Application.h"
#include "win32/ErrorBox.h"
#include "win32/Main.h"
#include "win32/StartUp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    RestrictLibrarySearch();
    TReadeklArguments arguments;
    if (const auto status = StartUp(ProgramArguments(0, nullptr), &arguments)) return *status;
    try {
        TApplication application(instance);
        TfmMain form(arguments.Ecr);
        fmMain = &form;
        TApplication::SetMainForm(form.Handle);
        TApplication::SetAccelerators(form.Accelerators());
        form.Show(showCommand);
        // readekl FILE: opened once the window shows, a failure's box over it.
        if (!arguments.File.empty()) form.OpenExport(arguments.File);
        const int status = application.Run();
        TApplication::SetAccelerators(nullptr);
        fmMain = nullptr;
        return status;
    } catch (const std::exception& e) {
        // The window could not be made: the one failure before the loop runs.
        ShowException(e);
        return 1;
    }
}
