#include "window/JobFailure.h"

#include "jobs/EcrJobFailure.h"
#include "window/DisplayText.h"
#include "window/WindowRules.h"

std::u16string JobFailureMessage(const TEcrInLineThread& job, const Exception& failure) {
    const bool systemCodePage = job.ConnectionFailed || job.ServerErrorCode != 0;
    const std::string message = ExplainedJobFailure(job, failure.Message());
    return systemCodePage ? WideDisplayText(message) : WideUtf8Text(message);
}

std::u16string JobFailureText(const TEcrInLineThread& job, const Exception& failure) {
    return FailureBoxText(JobFailureMessage(job, failure));
}
