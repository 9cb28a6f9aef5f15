#include "ui/StartUp.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "window/WindowRules.h"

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
        std::fputs("readekl: no display (DISPLAY is not set); use ekl to read the journal from a terminal\n", err);
        return 1;
    }
    return std::nullopt;
}
