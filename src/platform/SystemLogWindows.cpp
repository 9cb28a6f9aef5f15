// The Event Log on Windows: RegisterEventSourceW, ReportEventW with the report
// as the one insertion string of its message ("%1"), DeregisterEventSource.
// A source that is not registered still logs, with a note from Event Viewer
// that the description is missing.
#include <windows.h>

#include <string>

#include "platform/SystemLog.h"
#include "platform/WideText.h"

namespace {

// ReportEventW takes at most 31,839 characters in one insertion string.
constexpr std::size_t MaxReportChars = 31000;

}  // namespace

bool StderrIsJournal() { return false; }

bool ReportToSystemLog(bool success, std::string_view text) noexcept {
    try {
        std::wstring report = WideFromUtf8(text);
        if (report.size() > MaxReportChars) report.resize(MaxReportChars);
        const HANDLE source = ::RegisterEventSourceW(nullptr, L"ekl");
        if (source == nullptr) return false;
        LPCWSTR strings[] = {report.c_str()};
        const BOOL reported = ::ReportEventW(source, success ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_ERROR_TYPE, 0,
                                             success ? SystemLogEvent::Succeeded : SystemLogEvent::Failed, nullptr, 1,
                                             0, strings, nullptr);
        ::DeregisterEventSource(source);
        return reported != FALSE;
    } catch (...) {  // no memory for the text: the report is lost, the run is not
        return false;
    }
}
