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
        "(\"FILE is being written by another ekl\"); so is a\n"
        "read-only FILE, as an archive leaves its export; -o - is\n"
        "standard output (read only), -o ./- a file named -",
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
        "Nightly export, clearing only what is safely in the file, into a new file of\n"
        "its own each run, with its checksum and a log line (crontab line; the folder\n"
        "must exist):\n"
        "  0 2 * * * ekl archive --yes --quiet --timeout 600 --checksum --output-dir /var/lib/ekl --log /var/log/ekl/archive.log\n"
        "or the package's systemd timer, for ECR N (the instance):\n"
        "  systemctl enable --now ekl-archive@N.timer\n"
        "A run again by hand the same day takes a name of its own.\n",
};
