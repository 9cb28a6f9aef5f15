#!/bin/sh
# The layers of ARCHITECTURE.md held on the source itself. The include roots
# already make an upward or sideways include fail to compile; this says which
# rule a change breaks, and holds what the build cannot: that every folder of
# src/ has its place below, that no folder but platform and win32 holds a
# system's header or a test of the system, and that platform holds only what
# differs per system.
# Usage: layers.sh SOURCE_DIR
cd "$1/src" || exit 1
status=0

# The layers a folder may include: its own and those below it.
allowed() {
    case $1 in
    platform) echo "platform" ;;
    text) echo "text platform" ;;
    transport) echo "transport text platform" ;;
    protocol) echo "protocol transport text platform" ;;
    jobs) echo "jobs protocol transport text platform" ;;
    window) echo "window jobs protocol transport text platform" ;;
    cli) echo "cli jobs protocol transport text platform" ;;
    sim) echo "sim protocol transport text platform" ;;
    ui | win32) echo "$1 window jobs protocol transport text platform" ;;
    esac
}

for dir in */; do
    layer=${dir%/}
    layers=$(allowed "$layer")
    if [ -z "$layers" ]; then
        echo "src/$layer: a folder without a place among the layers (add it here and to the map)"
        status=1
        continue
    fi
    for file in "$layer"/*.h "$layer"/*.cpp; do
        [ -f "$file" ] || continue
        for used in $(sed -n 's|^#include "\([^"/]*\)/.*|\1|p' "$file" | sort -u); do
            case " $layers " in
            *" $used "*) ;;
            *)
                echo "src/$file includes $used/, which is not below $layer"
                status=1
                ;;
            esac
        done
        case $layer in platform | win32) continue ;; esac
        if grep -nE '^#if(def|ndef)? .*(_WIN32|__linux__|__unix__|_MSC_VER|__MINGW)' "$file" ||
            grep -nE '^#include <((windows|winsock2|ws2tcpip|unistd|fcntl|signal|pthread|iconv|poll|termios|syslog)\.h|(sys|arpa|netinet|nettle)/)' "$file"; then
            echo "src/$file: a system's header or a test of the system outside platform"
            status=1
        fi
    done
done

# platform: each unit a shared header and one file per system. The shared
# units below have a reason each: Exception is what every unit here raises;
# Thread's per-system half is ThreadHandoff; WindowsNames is the Windows
# side's rules, tested on both systems; WideText exists on Windows only.
for header in platform/*.h; do
    unit=$(basename "$header" .h)
    case $unit in Exception | Thread | WindowsNames | WideText) continue ;; esac
    found=
    for system in Posix Windows Iconv Nettle; do
        [ -f "platform/$unit$system.cpp" ] && found=yes
    done
    if [ -z "$found" ]; then
        echo "src/$header: the same on every system, so not platform's (text/, or the layer that uses it)"
        status=1
    fi
done

[ $status -eq 0 ] && echo "every folder includes only its own layer and those below it; platform holds what differs per system"
exit $status
