#include "platform/SystemHelp.h"

const TSystemHelp SystemHelp = {
    .ReadCommand =
        "write the EKL lines, one per line, to standard output, as\n"
        "UTF-8 with CR LF line ends",
    .OutputOption =
        "write to FILE instead; FILE is replaced only when the whole\n"
        "read succeeded (a hidden temporary file beside it, made\n"
        "after the read, is flushed, read back and renamed over\n"
        "it); NUL, and CON or CONOUT$ (the console), are written\n"
        "directly (read only: archive wants a regular file or a\n"
        "new name); any other device name (AUX, PRN, COM1, LPT1,\n"
        "NUL.txt and the like) is refused, and a FILE that cannot\n"
        "be opened fails; a symbolic link is replaced, not written\n"
        "through. While one ekl writes FILE, another that would\n"
        "write it is refused\n"
        "(\"FILE is being written by another ekl\"); so is a\n"
        "read-only FILE, as an archive leaves its export, and one\n"
        "that another program holds open; -o - is standard output\n"
        "(read only), -o .\\- a file named -",
    .RawOption =
        "the bytes as the server sends them (CP1251) instead of\n"
        "UTF-8; CR LF line ends either way",
    .StopRequests = "Ctrl-C, Ctrl-Break or closing the console",
    .StopsAndLeftovers =
        "Ctrl-C, Ctrl-Break and\n"
        "closing the console end ekl whatever it waits for (the server, the clear\n"
        "question, a reader of the output that does not read) and leave no temporary\n"
        "file. The temporary file is hidden and made only when the read is done: a\n"
        "forced end (taskkill /f, a scheduled task's time limit) leaves it, .ekl- and\n"
        "six characters beside FILE, only between the end of the read and the rename.\n",
    // Typed into cmd.exe, which leaves $( ) to PowerShell; the task's command
    // line (/tr) must stay within 262 characters.
    .NightlyArchive =
        "Nightly export, clearing only what is safely in the file, into a new file of\n"
        "its own each run, with its checksum and a log line: a scheduled task that\n"
        "starts ekl.exe itself, so that its Last Run Result is ekl's exit status, made\n"
        "once from an administrator's cmd.exe (C:\\EKL must exist):\n"
        "  schtasks /create /tn \"ekl archive\" /sc daily /st 02:00 /ru SYSTEM /tr "
        "\"\\\"C:\\Program Files\\readekl\\ekl.exe\\\" archive --yes --quiet --timeout 600 --checksum "
        "--output-dir C:\\EKL --log C:\\EKL\\archive.log\"\n"
        "or the same from the task file beside ekl.exe, which also runs after a night\n"
        "the PC was off, runs on battery and is ended after an hour (README.txt):\n"
        "  schtasks /create /tn \"ekl archive\" /xml \"C:\\Program Files\\readekl\\ekl-archive-task.xml\"\n"
        "Each run is reported to the Application event log (source ekl). A run again\n"
        "by hand the same day takes a name of its own.\n",
};
