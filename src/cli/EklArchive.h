#pragma once
// ekl archive: the archive job with its file sink (jobs/EcrArchiveFile), the
// question before it, and what its end means for the exit status.

#include "cli/EklOptions.h"

int RunEklArchive(const TEklOptions& options);
