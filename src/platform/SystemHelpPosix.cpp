#include "platform/SystemHelp.h"

const TSystemHelp SystemHelp = {
    .ReadCommand = "write the EKL lines, one per line, to standard output",
    .OutputOption =
        "write to FILE instead; FILE is replaced only when the whole\n"
        "read succeeded (a temporary file beside it is flushed,\n"
        "read back and renamed over it); a FILE that is not a\n"
        "regular file (/dev/null, a FIFO) is written directly\n"
        "(read only: archive wants a regular file or a new name);\n"
        "only a FIFO without a reader is waited for (within\n"
        "--timeout), anything else that cannot be opened fails;\n"
        "a symbolic link is written through: the file it points\n"
        "to is replaced or created, the link stays. While one ekl\n"
        "writes FILE, another that would write it is refused\n"
        "(\"FILE is being written by another ekl\"); -o - is standard\n"
        "output (read only), -o ./- a file named -",
    .RawOption =
        "the bytes as the server sends them (CP1251) with CR LF line\n"
        "ends, instead of UTF-8 with LF",
    .StopRequests = "Ctrl-C (SIGINT), SIGTERM or SIGHUP",
    .StopsAndLeftovers =
        "Ctrl-C, SIGTERM and SIGHUP\n"
        "end ekl whatever it waits for (the server, the clear question, a reader of the\n"
        "output that does not read) and leave no temporary file; on Linux the\n"
        "temporary file has no name until its rename, so a kill -9 leaves none either.\n",
    .NightlyArchive =
        "Nightly export, clearing only what is safely in the file (crontab line; % must\n"
        "be escaped there):\n"
        "  0 2 * * * ekl archive --yes --timeout 600 -o /var/lib/ekl/ekl-$(date +\\%F).txt\n"
        "Run again the same day, it refuses the day's FILE (exit status 5): give the\n"
        "run by hand another name.\n",
};
