#include "jobs/EcrJobFailure.h"

#include "protocol/EcrSrvConstants.h"

std::string ExplainedJobFailure(const TEcrInLineThread& job, const TEcrJobEnd& end) {
    std::string message = end.Message;
    const bool closed = message.ends_with(GracefulCloseText);
    // COP_REQ's message ends on ": ", which these complete.
    const char* const joint = message.ends_with(": ") ? "" : ": ";
    if (end.ServerErrorCode == EcrError::SetTaken)
        message += joint + ("the SET is taken, another client is connected to " + EcrName(job.Ecr));
    else if (end.ServerErrorCode == EcrError::WrongEcr)
        message += joint + ("the ECR Server does not serve " + EcrName(job.Ecr));
    if (end.How == TEcrEnd::ConnectionFailed) {
        message += " (" + job.Endpoint.Host + ":" + std::to_string(job.Endpoint.Port) + ")";
        if (closed) message += "\r\nThe ECR Server closed the connection before it answered";
    }
    return message;
}
