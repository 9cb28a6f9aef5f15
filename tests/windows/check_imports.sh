#!/bin/sh
# check_imports.sh OBJDUMP PROGRAM.exe...: each program imports only Windows
# system DLLs, the ones named below (bcrypt: SHA-256; ADVAPI32: the Event
# Log and the window's settings in the registry): a static build needs no DLL of its own beside it (no libstdc++, libgcc
# or winpthread DLL).
set -eu
objdump=$1
shift
allowed='KERNEL32.dll WS2_32.dll bcrypt.dll ADVAPI32.dll msvcrt.dll USER32.dll GDI32.dll COMCTL32.dll COMDLG32.dll SHELL32.dll VERSION.dll'
status=0
for program in "$@"; do
    dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$dlls" ] || { echo "$program: no imports found"; status=1; continue; }
    for dll in $dlls; do
        ok=
        for name in $allowed; do
            [ "$(echo "$dll" | tr a-z A-Z)" = "$(echo "$name" | tr a-z A-Z)" ] && ok=1
        done
        [ -n "$ok" ] || { echo "$program: imports $dll"; status=1; }
    done
    echo "$(basename "$program"):" $dlls
done
exit $status
