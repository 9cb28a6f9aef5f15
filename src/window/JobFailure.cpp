/*
 * Words a job's end for the failure box: JobFailureMessage picks the decoder of the explanation by
 * end.How alone, and JobFailureText passes that result through FailureBoxText.
 */
#include "window/JobFailure.h"

#include "jobs/EcrJobFailure.h"
#include "window/DisplayText.h"
#include "window/WindowTexts.h"

std::u16string JobFailureMessage(const TEcrInLineThread& job, const TEcrJobEnd& end) {
    const bool cp1251 = end.How == TEcrEnd::ConnectionFailed || end.How == TEcrEnd::ServerError;
    const std::string message = ExplainedJobFailure(job, end);
    return cp1251 ? WideDisplayText(message) : WideUtf8Text(message);
}

std::u16string JobFailureText(const TEcrInLineThread& job, const TEcrJobEnd& end) {
    return FailureBoxText(JobFailureMessage(job, end));
}
