#include "window/JobFailure.h"

#include "protocol/EcrSrvConstants.h"
#include "window/DisplayText.h"
#include "window/WindowRules.h"

std::u16string JobFailureMessage(const TEcrInLineThread& job, const Exception& failure) {
    std::string message = failure.Message();
    const bool systemCodePage = job.ConnectionFailed || job.ServerErrorCode != 0;
    // ekl's explanations, in the same words; COP_REQ's message ends on ": ",
    // which they complete.
    const char* const joint = message.ends_with(": ") ? "" : ": ";
    if (job.ServerErrorCode == EcrError::SetTaken)
        message += joint + ("the SET is taken, another client is connected to " + EcrName(job.Ecr));
    else if (job.ServerErrorCode == EcrError::WrongEcr)
        message += joint + ("the ECR Server does not serve " + EcrName(job.Ecr));
    if (job.ConnectionFailed) {
        message += " (" + job.Endpoint.Host + ":" + std::to_string(job.Endpoint.Port) + ")";
        if (failure.Message().ends_with(GracefulCloseText))
            message += "\r\nThe ECR Server closed the connection before it answered";
    }
    return systemCodePage ? WideDisplayText(message) : WideUtf8Text(message);
}

std::u16string JobFailureText(const TEcrInLineThread& job, const Exception& failure) {
    return FailureBoxText(JobFailureMessage(job, failure));
}
