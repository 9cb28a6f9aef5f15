#include "ui/StartUp.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "window/ReadeklCommandLine.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The platform Qt will start: a -platform option, else QT_QPA_PLATFORM; its
// first choice, without options.
std::string_view PlatformName(int argc, char** argv) {
    std::string_view platform;
    if (const char* value = std::getenv("QT_QPA_PLATFORM")) platform = value;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform") platform = argv[i + 1];
    platform = platform.substr(0, platform.find(';'));
    return platform.substr(0, platform.find(':'));
}

// Whether Qt would find the display that the platform draws on.
bool HasDisplay(std::string_view platform) {
    if (platform == "xcb") return IsSet("DISPLAY");
    if (platform.starts_with("wayland")) return IsSet("WAYLAND_DISPLAY");
    if (!platform.empty()) return true;  // offscreen, minimal, vnc, eglfs: no display server needed
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

// readekl's line for a display it cannot use, with why in brackets.
std::string NoDisplayLine(std::string_view why) {
    return "readekl: no display (" + std::string(why) + "); use ekl to read the journal from a terminal\n";
}

// What TPlatformStartGuard holds while it lives; main thread only (Qt starts
// its platform there).
struct THeldMessage {
    QtMsgType Type;
    std::string Category;
    QString Text;
};
std::vector<THeldMessage>* heldMessages = nullptr;
QtMessageHandler handlerBefore = nullptr;
std::FILE* guardErr = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages->push_back({type, context.category ? context.category : "", text});
        return;
    }
    // The platform did not start: the display that was named, when there is one.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string_view platform = PlatformName(0, nullptr);
    std::string why = "Qt cannot start its platform";
    if (platform.starts_with("wayland") || (platform.empty() && IsSet("WAYLAND_DISPLAY") && !IsSet("DISPLAY")))
        why = "Qt has no wayland platform for WAYLAND_DISPLAY " + std::string(wayland ? wayland : "");
    else if (!platform.empty() && platform != "xcb")
        why = "Qt has no platform " + std::string(platform);  // a name Qt does not know
    else if (IsSet("DISPLAY"))
        why = "cannot connect to DISPLAY " + std::string(display);
    std::fputs(NoDisplayLine(why).c_str(), guardErr);
    std::fflush(guardErr);
    std::_Exit(1);
}

// The options QApplication takes for itself.
constexpr TToolkitOption QtOptions[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-display", true},  {"-qwindowgeometry", true},    {"-qwindowicon", true},   {"-qwindowtitle", true},
    {"-session", true},  {"-style", true},              {"-stylesheet", true},    {"-reverse", false},
};

}  // namespace

std::optional<int> StartUp(int argc, char** argv, std::FILE* out, std::FILE* err, TReadeklArguments* parsed) {
    TReadeklArguments arguments;
    try {
        arguments = ParseReadeklArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), QtOptions);
    } catch (const EReadeklUsage& e) {
        std::fputs(("readekl: " + e.Message() + "\n" + std::string(ReadeklUsageLine)).c_str(), err);
        return 2;
    }
    if (arguments.Help) {
        std::fputs(ReadeklHelp("ekl does the same\njobs from a terminal.", "1 without a display").c_str(), out);
        return 0;
    }
    if (arguments.Version) {
        std::fputs("readekl " READEKL_VERSION "\n", out);
        return 0;
    }
    if (parsed) *parsed = arguments;
    if (!HasDisplay(PlatformName(argc, argv))) {
        std::fputs(NoDisplayLine("DISPLAY is not set").c_str(), err);
        return 1;
    }
    return std::nullopt;
}

TPlatformStartGuard::TPlatformStartGuard(std::FILE* err) {
    heldMessages = new std::vector<THeldMessage>;
    guardErr = err;
    handlerBefore = qInstallMessageHandler(&HoldMessage);
}

TPlatformStartGuard::~TPlatformStartGuard() {
    qInstallMessageHandler(handlerBefore);
    const std::unique_ptr<std::vector<THeldMessage>> held(heldMessages);
    heldMessages = nullptr;
    for (const THeldMessage& message : *held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.c_str());
        if (handlerBefore) handlerBefore(message.Type, context, message.Text);
        else qt_message_output(message.Type, context, message.Text);
    }
}
