#!/usr/bin/env bash
# readekl.exe for real, under wine on an X server of its own: the simulator on
# the window's endpoint, the input through the X server as a person gives it
# (xdotool), and what the window shows read from outside by window_probe.exe.
# usage: readekl_win32_e2e.sh CASE WINE_RUN PREFIX READEKL PROBE SIM EKL VERSION
#   CASE     read | cancel | clear | layout | layout144 | large | ecr | options | save | archive | unsure
#   WINE_RUN the wine wrapper of PREFIX, the window tests' own wine prefix
#            (every wine process of it is ended afterwards)
#   SIM, EKL the simulator and ekl; a program ending in .exe runs under wine
set -euo pipefail
case_name=$1 wine=$2 prefix=$3 readekl=$4 probe_exe=$5 sim=$6 ekl=$7 version=$8
loader=${READEKL_WINE:-/usr/lib/wine/wine64}
end_wine() { WINEPREFIX=$prefix "${loader%64}server" -k 2>/dev/null || true; }
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # Whatever still runs in the prefix (the desktop process too) goes with
    # this test's X server.
    end_wine
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    for log in "$work"/*.err; do [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tries=$1; shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}

is_exe() { [[ $1 == *.exe ]]; }
probe() { "$wine" "$probe_exe" "$@" 2>/dev/null; }
# The text without CR: the memo breaks its lines with CR LF, ekl with LF.
probe_text() { probe text "$@" | tr -d '\r'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
end_wine  # nothing of an earlier display stays

sim_pid=
start_sim() {
    [ -n "$sim_pid" ] && { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; }
    if is_exe "$sim"; then
        "$wine" "$sim" --port 4999 --log "$@" >"$work/sim.out" 2>"$work/sim.err" &
    else
        "$sim" --port 4999 --log "$@" >"$work/sim.out" 2>"$work/sim.err" &
    fi
    sim_pid=$!
    pids+=($sim_pid)
    wait_for 600 grep -q listening "$work/sim.out" || fail "ecr-server-sim did not start"
}

start_readekl() {
    # Where an earlier window was closed must not move this one.
    "$wine" reg delete 'HKCU\Software\readekl' /f >/dev/null 2>&1 || true
    "$wine" "$readekl" "$@" 2>"$work/readekl.err" &
    pids+=($!)
    wait_for 300 probe bounds TfmMain >/dev/null || fail "the main window did not appear"
    wait_for 50 eval '[ -n "$(xdotool search --name "^Read EKL [^a-z]+ ECR [0-9]+$" | head -n 1)" ]' || true
    window=$(xdotool search --name '^Read EKL [^a-z]+ ECR [0-9]+$' | head -n 1)
    [ -n "$window" ] || fail "no X window for the main window"
    eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/win_/')"
}

# The buttons as the stored layout puts them, in the client area, which is the
# X window here (no window manager draws a frame).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_read() { click $((win_WIDTH - 7 - 37)) $((win_HEIGHT - 36 + 18)); }
click_clear() { click 43 $((win_HEIGHT - 36 + 18)); }
click_memo() { click 100 100; }

memo_is() { [ "$(probe_text TfmMain TMemo:0)" = "$1" ]; }
status_is() { [ "$(probe text TfmMain STATIC:0)" = "$1" ]; }
# 24308 as the status shows it: 24,308.
grouped() { echo "$1" | rev | sed 's/\([0-9]\{3\}\)/\1,/g; s/,$//' | rev; }
dash=$(printf '\xe2\x80\x94')
expect_question() {
    wait_for 300 box_shown || fail "no question"
    [ "$(probe text '#32770' '#65535')" = "$1" ] || fail "question: $(probe text '#32770' '#65535')"
}
box_shown() { probe text '#32770' >/dev/null; }
dialog_status_is() { [ "$(probe text TfmEcrComm EDIT:0)" = "$1" ]; }
focus_is() { [ "$(probe focus "$1")" = "$2" ]; }

# What ekl reads from the simulator: the window must show the same.
expected_journal() {
    if is_exe "$ekl"; then "$wine" "$ekl" read --port 4999; else "$ekl" read --port 4999; fi | tr -d '\r' >"$work/expected.txt"
    [ -s "$work/expected.txt" ] || fail "ekl read gave nothing"
}

# Answers the failure box with Enter, after checking its title and text.
expect_failure_box() {
    wait_for 300 box_shown || fail "no failure box"
    [ "$(probe text '#32770')" = readekl ] || fail "box title: $(probe text '#32770')"
    [ "$(probe text '#32770' '#65535')" = "$1" ] || fail "box text: $(probe text '#32770' '#65535')"
    xdotool key Return
    wait_for 100 eval '! box_shown' || fail "the failure box stayed after Enter"
}

case $case_name in
read)
    # The sample journal as ekl reads it; then a failed read keeps it.
    start_sim
    expected_journal
    start_readekl
    click_read
    wait_for 300 memo_is "$(cat "$work/expected.txt")" ||
        { probe_text TfmMain TMemo:0 | diff "$work/expected.txt" - | head -n 20; fail "the memo is not the journal"; }
    echo "memo shows the journal: $(wc -l <"$work/expected.txt") lines"
    wait_for 50 status_is "$(grouped "$(wc -l <"$work/expected.txt")") lines read" ||
        fail "status: $(probe text TfmMain STATIC:0)"
    start_sim --fail 2:22
    click_read
    expect_failure_box $'ECR Server error code: 22\r\nCommand to ECR is not executed.'
    # Looked at again while the probe itself fails on a busy machine; a memo
    # the read changed stays changed.
    wait_for 50 memo_is "$(cat "$work/expected.txt")" || fail "a failed read changed the memo"
    wait_for 50 status_is "Read failed $dash text area unchanged" || fail "status: $(probe text TfmMain STATIC:0)"
    click_clear
    expect_question "The text area does not hold the whole EKL. Clear the EKL of ECR 1?"
    xdotool key Return
    wait_for 100 eval '! box_shown' || fail "the question stayed after Enter"
    echo "failed read: box shown, memo kept, the status says so and the clear question warns"
    ;;

cancel)
    # Request 3 is never answered; each way of cancelling ends the read at once
    # with the 8 lines of requests 1 and 2 in the memo, and no box.
    start_sim
    expected_journal
    start_sim --stall 3
    start_readekl
    for how in Escape alt+F4 button; do
        click_memo
        xdotool type "typed"
        click_read
        wait_for 300 dialog_status_is "Read EKL Line 3" || fail "$how: the dialog did not reach request 3"
        [ "$(probe text TfmEcrComm)" = "Read EKL from ECR 1" ] || fail "dialog title: $(probe text TfmEcrComm)"
        pressed=$(now_ms)
        if [ "$how" = button ]; then
            dialog=$(xdotool search --name '^Read EKL from ECR 1$' | head -n 1)
            xdotool mousemove --window "$dialog" $((278 + 37)) $((62 + 12)) click 1
        else
            xdotool key "$how"
        fi
        gone=$(probe gone TfmEcrComm 30) || fail "$how: the dialog stayed"
        echo "$how: the dialog went $((gone - pressed)) ms after the key or click"
        [ $((gone - pressed)) -lt 1000 ] || fail "$how: the cancel took longer than a second"
        wait_for 50 memo_is "$(head -n 8 "$work/expected.txt")" || fail "$how: the memo is not the lines read so far"
        ! box_shown || fail "$how: a cancel showed a box"
        wait_for 50 status_is "8 lines $dash read cancelled" || fail "$how: status $(probe text TfmMain STATIC:0)"
    done
    # The clear question warns that the text area holds a part; Enter takes No.
    click_clear
    expect_question "The text area does not hold the whole EKL. Clear the EKL of ECR 1?"
    wait_for 20 focus_is '#32770' "Button &No" || fail "the default is not No: $(probe focus '#32770')"
    xdotool key Return
    wait_for 100 eval '! box_shown' || fail "the question stayed after Enter"
    ! grep -q 'CMD 11' "$work/sim.err" || fail "No sent a clear request"
    echo "cancel: the status says so and the clear question warns"
    ;;

clear)
    start_sim
    expected_journal
    start_readekl
    click_memo
    xdotool type "kept"
    # Tab runs the panel's buttons in their order of creation ("Read EKL",
    # "Clear EKL", then any other), then the memo; Enter on the focused "Clear
    # EKL" asks, and Enter there takes the default, No: nothing goes to the
    # server.
    buttons=()
    while name=$(probe text TfmMain "BUTTON:${#buttons[@]}"); do buttons+=("Button $name"); done
    [ "${#buttons[@]}" -ge 2 ] || fail "the panel's buttons: ${buttons[*]}"
    xdotool key Tab
    wait_for 20 focus_is TfmMain "Button Read EKL" || fail "Tab from the memo: $(probe focus TfmMain)"
    # Back into the memo: its text is not selected, so a key adds to it.
    xdotool key shift+Tab
    wait_for 20 focus_is TfmMain "TMemo kept" || fail "Shift+Tab: $(probe focus TfmMain)"
    xdotool type "!"
    wait_for 20 memo_is "kept!" || fail "a key after Tab replaced the memo's text: $(probe_text TfmMain TMemo:0)"
    xdotool key Tab
    for next in "${buttons[@]:1}" "TMemo kept!" "${buttons[0]}" "${buttons[1]}"; do
        xdotool key Tab
        wait_for 20 focus_is TfmMain "$next" || fail "Tab: $(probe focus TfmMain), not $next"
    done
    connections() { grep -c ': connected' "$work/sim.err" || true; }
    before=$(connections)
    xdotool key Return
    wait_for 300 box_shown || fail "Enter on Clear EKL did not ask"
    [ "$(probe text '#32770' '#65535')" = "Clear the EKL of ECR 1?" ] || fail "question: $(probe text '#32770' '#65535')"
    [ "$(probe text '#32770')" = readekl ] || fail "question title: $(probe text '#32770')"
    wait_for 20 focus_is '#32770' "Button &No" || fail "the default is not No: $(probe focus '#32770')"
    xdotool key Return
    wait_for 100 eval '! box_shown' || fail "the question stayed after Enter"
    # A read after it: the one connection since the question is the read's,
    # which comes after anything the answer could have started.
    click_read
    wait_for 300 memo_is "$(cat "$work/expected.txt")" || fail "the read after No did not fill the memo"
    [ "$(connections)" = $((before + 1)) ] || fail "No made a connection"
    ! grep -q 'CMD 11' "$work/sim.err" || fail "No sent a clear request"
    echo "clear: asked first, No sent nothing"
    # Yes: the clear request goes out.
    click_clear
    wait_for 300 box_shown || fail "Clear EKL did not ask"
    xdotool key shift+Tab
    wait_for 20 focus_is '#32770' "Button &Yes" || fail "no Yes: $(probe focus '#32770')"
    xdotool key Return
    wait_for 300 grep -q 'request .*CMD 11 ECR 1' "$work/sim.err" || fail "Yes sent no clear request"
    wait_for 300 eval '! probe text TfmEcrComm >/dev/null' || fail "the dialog stayed after the clear"
    ! box_shown || fail "the clear showed a box: $(probe text '#32770' '#65535')"
    memo_is "$(cat "$work/expected.txt")" || fail "the clear changed the memo"
    echo "clear: Yes sent the clear request, the memo kept"
    ;;

layout | layout144)
    # layout144: the same at 150%, wine's LogPixels set to 144 in a copy of the
    # prefix, so the other window tests keep 96 DPI. Every stored pixel count
    # is scaled by DPI / 96, rounded to the nearest pixel.
    dpi=96
    if [ "$case_name" = layout144 ]; then
        dpi=144
        cp -a "$prefix" "$work/prefix"
        prefix=$work/prefix
        export READEKL_WINE_PREFIX=$prefix
        "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1 \
            || fail "LogPixels not set"
        WINEPREFIX=$prefix "${loader%64}server" -w
    fi
    s() { echo $((($1 * dpi + 48) / 96)); }
    start_readekl
    check_bounds() {
        local what=$1 control=$2 want=$3 got
        got=$(probe bounds TfmMain $control)
        [ "$got" = "$want" ] || fail "$what at $got, not $want (at $dpi DPI)"
    }
    check_layout() {
        local w=$1 h=$2
        check_bounds "the client area" "" "0 0 $w $h"
        check_bounds "Memo1" TMemo:0 "0 0 $w $((h - $(s 36)))"
        check_bounds "Read EKL" BUTTON:0 "$((w - $(s 415) + $(s 333))) $((h - $(s 36) + $(s 6))) $(s 75) $(s 25)"
        check_bounds "Clear EKL" BUTTON:1 "$(s 6) $((h - $(s 36) + $(s 6))) $(s 75) $(s 25)"
    }
    check_layout "$(s 415)" "$(s 341)"
    # The X window holds the menu bar above the client area.
    menu=$((win_HEIGHT - $(s 341)))
    [ "$menu" -gt 0 ] || fail "no menu bar above the client area: the X window is $win_HEIGHT high"
    xdotool windowsize "$window" "$(s 600)" "$(($(s 400) + menu))"
    wait_for 50 eval '[ "$(probe bounds TfmMain)" = "0 0 $(s 600) $(s 400)" ]' || fail "no resize: $(probe bounds TfmMain)"
    check_layout "$(s 600)" "$(s 400)"
    # Made as small as can be, the window stops where the buttons stand apart
    # with one line of the memo above them.
    xdotool windowsize "$window" 10 10
    wait_for 50 eval '[ "$(probe bounds TfmMain)" != "0 0 $(s 600) $(s 400)" ]' || fail "no resize to the minimum"
    read -r _ _ min_width min_height <<<"$(probe bounds TfmMain)"
    # 6 + 75 + 6 + 75 + 7 stored pixels: the two buttons, their margins and the gap.
    [ "$min_width" -ge "$(s 169)" ] && [ "$min_height" -gt "$(s 36)" ] \
        || fail "minimum size ${min_width}x$min_height at $dpi DPI"
    # What is shown stops there too: the X window holds the menu bar and that client area.
    xwin_is_smallest() {
        eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/now_/')"
        [ "$now_WIDTH" -ge "$min_width" ] && [ "$now_HEIGHT" -ge $((min_height + menu)) ]
    }
    wait_for 50 xwin_is_smallest || fail "shown at ${now_WIDTH}x$now_HEIGHT, below the smallest ${min_width}x$min_height"
    read -r read_left _ _ _ <<<"$(probe bounds TfmMain BUTTON:0)"
    [ "$read_left" -ge $(($(s 6) + $(s 75) + $(s 6))) ] || fail "Read EKL at $read_left overlaps Clear EKL"
    echo "layout at $dpi DPI: anchored at $(s 415)x$(s 341) and $(s 600)x$(s 400); smallest ${min_width}x$min_height"
    [ "$dpi" = 96 ] || exit 0
    # The icon the window system shows holds the drawing's blue (#2f5d8a of
    # packaging/readekl.svg), not wine's stand-in.
    xprop -id "$window" -notype 32x _NET_WM_ICON | grep -qi 0xff2f5d8a || fail "the window has not the program's icon"
    [ "$(probe version "Z:$readekl")" = "$version" ] || fail "version resource: $(probe version "Z:$readekl")"
    echo "layout: icon and version $version"
    ;;

large)
    # 400,000 lines served at full speed: the status line is painted while
    # the read runs, the memo ends up holding every line, and the window
    # answers throughout.
    lines=400000
    awk -v n=$lines 'BEGIN { for (i = 1; i <= n; i++) printf "Чек № %d  сумма %d.%02d руб.\n", i, i % 977, i % 100 }' \
        >"$work/journal.txt"
    start_sim --journal "$work/journal.txt"
    start_readekl
    started=$(now_ms)
    click_read
    wait_for 300 probe text TfmEcrComm >/dev/null || fail "no dialog"
    dialog=$(xdotool search --name '^Read EKL from ECR 1$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
    for i in 1 2 3 4 5; do
        sleep 0.5
        import -window root -crop 343x22+$((dialog_X + 9))+$((dialog_Y + 28)) "$work/status$i.png"
    done
    painted=$(md5sum "$work"/status*.png | cut -d' ' -f1 | sort -u | wc -l)
    echo "large: the status line showed $painted different pictures in 5 samples"
    [ "$painted" -ge 3 ] || fail "the status line is not painted while the read runs"
    # The memo's length in UTF-16 units: CR LF breaks, one unit a character.
    length=$(( $(iconv -f UTF-8 -t UTF-16LE "$work/journal.txt" | wc -c) / 2 + lines ))
    result=$(probe fill TfmMain TMemo:0 $length 900) || fail "the memo did not fill"
    filled=$(now_ms)
    memo_is "$(cat "$work/journal.txt")" || fail "the memo is not the journal"
    answer=$(echo "$result" | sed -n 's/.*answer-at-most \([0-9]*\).*/\1/p')
    wait_for 50 status_is "400,000 lines read" || fail "status: $(probe text TfmMain STATIC:0)"
    read -r _ vscroll _ memo_lines _ <<<"$(probe scroll TfmMain TMemo:0)"
    [ "$vscroll" = 1 ] && [ "$memo_lines" -ge $lines ] || fail "scroll bar: $(probe scroll TfmMain TMemo:0)"
    echo "large: $(probe scroll TfmMain TMemo:0)"
    # Find: Ctrl+F, the last line's number, Find Next: the last line selected
    # and in view.
    click_memo
    xdotool key ctrl+Home ctrl+f
    wait_for 300 eval '[ "$(probe text "#32770")" = "Find" ]' || fail "Ctrl+F showed no Find dialog: $(probe text '#32770')"
    sleep 0.3
    # The last line's number and the two spaces after it: "4000000" would not match.
    xdotool type --delay 20 "400000  "
    find_started=$(now_ms)
    xdotool key Return
    wait_for 300 eval '[ "$(probe selline TfmMain TMemo:0 | cut -d" " -f1)" = $((lines - 1)) ]' ||
        fail "Find did not select the last line: $(probe selline TfmMain TMemo:0)"
    found=$(now_ms)
    read -r sel_line first_visible <<<"$(probe selline TfmMain TMemo:0)"
    [ "$first_visible" -le "$sel_line" ] && [ "$first_visible" -gt $((sel_line - 40)) ] ||
        fail "the match is not in view: $(probe selline TfmMain TMemo:0)"
    echo "large: Find of the last of $lines lines took $((found - find_started)) ms under wine (key to selection, probe included)"
    xdotool key Escape
    echo "large: $lines lines, click to filled memo $(( (filled - started) / 1000 )).$(( (filled - started) % 1000 / 100 )) s; the window answered within $answer ms at most"
    [ "$answer" -lt 5000 ] || fail "the window stopped answering for $answer ms"
    ;;

ecr)
    # --ecr 2: the register's own journal, captions and question; ECR 1 keeps its.
    printf 'second register\r\n' >"$work/ecr2.txt"
    start_sim --ecrs 2 --journal "2:$work/ecr2.txt" --delay 300
    start_readekl --ecr 2
    click_read
    [ "$(probe text TfmMain)" = "Read EKL $dash ECR 2" ] || fail "title: $(probe text TfmMain)"
    wait_for 300 eval '[ "$(probe text TfmEcrComm)" = "Read EKL from ECR 2" ]' || fail "dialog title: $(probe text TfmEcrComm)"
    wait_for 300 memo_is "second register" || fail "the memo: $(probe_text TfmMain TMemo:0)"
    click_clear
    expect_question "Clear the EKL of ECR 2?"
    xdotool key shift+Tab
    wait_for 20 focus_is '#32770' "Button &Yes" || fail "no Yes: $(probe focus '#32770')"
    xdotool key Return
    wait_for 300 eval '[ "$(probe text TfmEcrComm)" = "Clear EKL - ECR 2" ]' || fail "clear dialog: $(probe text TfmEcrComm)"
    wait_for 300 status_is "EKL cleared" || fail "status: $(probe text TfmMain STATIC:0)"
    grep -q 'request .*CMD 11 ECR 2' "$work/sim.err" || fail "no clear request for ECR 2"
    ! grep -q 'request .*ECR 1 ' "$work/sim.err" || fail "a request went to ECR 1"
    echo "ecr: --ecr 2 reads and clears ECR 2, its captions and question name it"
    ;;

save)
    # Ctrl+S after a read: the system's save dialog, and the file holds the
    # lines as ekl read -o writes them, with CR LF (UTF-8, the first choice).
    start_sim
    expected_journal
    start_readekl
    click_read
    wait_for 300 memo_is "$(cat "$work/expected.txt")" || fail "the memo is not the journal"
    click_memo
    xdotool key ctrl+s
    wait_for 300 eval '[ "$(probe text "#32770")" = "Save EKL as" ]' || fail "Ctrl+S showed no save dialog: $(probe text '#32770')"
    sleep 0.5
    xdotool type --delay 20 "Z:${work//\//\\}\\saved.txt"
    xdotool key Return
    wait_for 300 test -s "$work/saved.txt" || fail "Save wrote no file"
    sed 's/$/\r/' "$work/expected.txt" >"$work/expected-crlf.txt"
    cmp "$work/expected-crlf.txt" "$work/saved.txt" || fail "Save did not write the lines of the read"
    ! ls -A "$work" | grep -q '^\.ekl-' || fail "a temporary file was left: $(ls -A "$work")"
    echo "save: Ctrl+S wrote the journal, $(wc -c <"$work/saved.txt") bytes"
    # The same from the menu bar, as the keyboard opens it: Alt+F, then S.
    wait_for 100 eval '! box_shown' || fail "a box stayed: $(probe text '#32770' '#65535')"
    click_memo
    xdotool key alt+f
    sleep 0.3
    xdotool key s
    wait_for 300 eval '[ "$(probe text "#32770")" = "Save EKL as" ]' || fail "File > Save EKL as showed no dialog: $(probe text '#32770')"
    xdotool key Escape
    echo "save: the File menu's Save EKL as... opens the same dialog"
    ;;

archive)
    # Ctrl+Shift+S on a journal that grows while it is read: the file, one
    # question (Yes), the box; the file holds the sales added meanwhile, and
    # the clear request went out only after them.
    start_sim --generate 100 --grow 3:4
    start_readekl
    click_memo
    xdotool key ctrl+shift+s
    wait_for 300 eval '[ "$(probe text "#32770")" = "Archive EKL" ]' || fail "no archive dialog: $(probe text '#32770')"
    sleep 0.5
    file="Z:${work//\//\\}\\archive.txt"
    xdotool type --delay 20 "$file"
    xdotool key Return
    expect_question "Export the EKL of ECR 1 into $file and clear it?"
    wait_for 20 focus_is '#32770' "Button &No" || fail "the default is not No: $(probe focus '#32770')"
    xdotool key shift+Tab
    wait_for 20 focus_is '#32770' "Button &Yes" || fail "no Yes: $(probe focus '#32770')"
    xdotool key Return
    wait_for 300 eval '[ "$(probe text "#32770" "#65535")" = "The EKL of ECR 1 is exported into $file and cleared." ]' ||
        fail "the box: $(probe text '#32770' '#65535')"
    xdotool key Return
    grep -q '^Added sale 4' "$work/archive.txt" || fail "the sales added during the read are not in the file"
    grep -q 'request .*CMD 11 ECR 1' "$work/sim.err" || fail "no clear request"
    wait_for 50 status_is "$(grouped "$(wc -l <"$work/archive.txt")") lines exported $dash EKL cleared" ||
        fail "status: $(probe text TfmMain STATIC:0)"
    echo "archive: $(wc -l <"$work/archive.txt") lines exported, then cleared"
    ;;

unsure)
    # The clear request is never answered: Esc cancels it, and a box and the
    # status say that the EKL may or may not have been cleared. Then a clear
    # the server refuses: its own status, not the one before.
    start_sim --stall clear
    start_readekl
    click_clear
    expect_question "Clear the EKL of ECR 1?"
    xdotool key shift+Tab
    wait_for 20 focus_is '#32770' "Button &Yes" || fail "no Yes: $(probe focus '#32770')"
    xdotool key Return
    wait_for 300 dialog_status_is "Clear EKL" || fail "the dialog did not reach the clear request"
    xdotool key Escape
    wait_for 300 eval '[ "$(probe text "#32770" "#65535")" = "The clear was cancelled after its request went out: the EKL of ECR 1 may or may not have been cleared. Read EKL shows what it still holds." ]' ||
        fail "the box: $(probe text '#32770' '#65535')"
    xdotool key Return
    wait_for 50 status_is "Clear cancelled $dash the EKL may or may not have been cleared" ||
        fail "status: $(probe text TfmMain STATIC:0)"
    start_sim --fail clear:22
    click_clear
    expect_question "Clear the EKL of ECR 1?"
    xdotool key shift+Tab
    wait_for 20 focus_is '#32770' "Button &Yes" || fail "no Yes: $(probe focus '#32770')"
    xdotool key Return
    expect_failure_box $'ECR Server error code: 22\r\nCommand to ECR is not executed.'
    wait_for 50 status_is "Clear failed $dash EKL not cleared" || fail "status: $(probe text TfmMain STATIC:0)"
    echo "unsure: a cancelled clear says it may or may not have cleared, a refused one that it did not"
    ;;

open)
    # readekl FILE: an export that ekl read --raw wrote (CP1251, CR LF) opens
    # read-only, with the file's name in the title and the journal in the memo.
    start_sim
    expected_journal
    if is_exe "$ekl"; then "$wine" "$ekl" read --raw --port 4999 -o "Z:${work//\//\\}\\export.txt"
    else "$ekl" read --raw --port 4999 -o "$work/export.txt"; fi
    [ -s "$work/export.txt" ] || fail "ekl read --raw -o wrote nothing"
    "$wine" "$readekl" "Z:${work//\//\\}\\export.txt" 2>"$work/readekl.err" &
    pids+=($!)
    wait_for 300 eval '[ "$(probe text TfmMain)" = "export.txt (read-only) $dash Read EKL $dash ECR 1" ]' ||
        fail "title: $(probe text TfmMain)"
    wait_for 300 memo_is "$(cat "$work/expected.txt")" ||
        { probe_text TfmMain TMemo:0 | diff "$work/expected.txt" - | head -n 20; fail "the memo is not the export's journal"; }
    echo "open: readekl FILE shows the export, $(wc -l <"$work/expected.txt") lines"
    ;;

options)
    # An unknown option or a bad --ecr: the usage line and status 2, no window.
    for args in "--bogus" "--ecr 0" "--ecr"; do
        status=0
        # shellcheck disable=SC2086
        "$wine" "$readekl" $args >"$work/out" 2>"$work/options.err" || status=$?
        [ "$status" = 2 ] || fail "$args: status $status"
        grep -q '^usage: readekl \[--ecr N\] \[FILE\] \[--help | --version\]' "$work/options.err" || fail "$args: $(cat "$work/options.err")"
        ! probe bounds TfmMain >/dev/null || fail "$args opened a window"
    done
    "$wine" "$readekl" --help >"$work/out" 2>/dev/null || fail "--help failed"
    grep -q -- '--ecr N    work on ECR N instead' "$work/out" || fail "--help: $(cat "$work/out")"
    grep -q -- '^  Ctrl+Shift+S  Archive EKL' "$work/out" || fail "--help lists no shortcuts: $(cat "$work/out")"
    echo "options: refused with the usage line and status 2"
    ;;

*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
