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
        "(\"FILE is being written by another ekl\"); -o - is standard\n"
        "output (read only), -o .\\- a file named -",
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
        "Nightly export, clearing only what is safely in the file (a scheduled task,\n"
        "made once from an administrator's cmd.exe; C:\\EKL must exist, and PowerShell\n"
        "puts the day's date into the name):\n"
        "  schtasks /create /tn \"ekl archive\" /sc daily /st 02:00 /ru SYSTEM /tr "
        "\"powershell -NoProfile -Command & 'C:\\Program Files\\readekl\\ekl.exe' archive "
        "--yes --timeout 600 -o C:\\EKL\\ekl-$(Get-Date -Format yyyy-MM-dd).txt\"\n"
        "Run again the same day, it refuses the day's FILE (exit status 5): give the\n"
        "run by hand another name.\n",
};
