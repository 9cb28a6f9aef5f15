// Windows has no journal on stderr; the Event Log is not fed through it.
#include "platform/SystemLog.h"

bool StderrIsJournal() { return false; }
