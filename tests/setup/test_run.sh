#!/usr/bin/env bash
# The run command on a machine without a display: the program is served over VNC on the
# loopback address only, and whatever ends the program or the script (the program's own way out,
# Ctrl+C or SIGTERM to the script, the program crashing), nothing of it is left afterwards and the
# script ends with the program's exit code.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
failures=0

fail() {
    echo "FAIL ($CASE): $*"
    failures=$((failures + 1))
}

# Parent process id of a process, from /proc (no procps needed).
parent_of() { awk '{ print $4 }' "/proc/$1/stat" 2>/dev/null; }

children_of() {
    local stat pid
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        [ "$(parent_of "$pid")" = "$1" ] && echo "$pid"
    done
}

command_of() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null; }

# Listening sockets on a TCP port: one line per local address, "4 0100007F" or "6 0000...01000000".
listeners_of() {
    local hex
    hex=$(printf '%04X' "$1")
    awk -v port="$hex" '$4 == "0A" { split($2, a, ":"); if (a[2] == port) print "4", a[1] }' /proc/net/tcp
    awk -v port="$hex" '$4 == "0A" { split($2, a, ":"); if (a[2] == port) print "6", a[1] }' /proc/net/tcp6
}

alive() { kill -0 "$1" 2>/dev/null; }

# Starts the run command without a display (with Ctrl+C not ignored, as in a terminal) and waits
# until the program is up. Sets RUN_PID, PORT, DISPLAY_NUMBER, PROGRAM, VNC and XVFB.
start_run() {
    LOG=$(mktemp)
    env -u DISPLAY -u WAYLAND_DISPLAY perl -e '$SIG{INT} = "DEFAULT"; $SIG{TERM} = "DEFAULT"; exec @ARGV' \
        "$ROOT/tessaro.sh" run >"$LOG" 2>&1 &
    RUN_PID=$!
    PORT= PROGRAM= VNC= XVFB=
    for _ in $(seq 600); do
        PORT=$(grep -oE '127\.0\.0\.1:[0-9]+' "$LOG" | head -1 | cut -d: -f2)
        if [ -n "$PORT" ]; then
            for child in $(children_of "$RUN_PID"); do
                case "$(command_of "$child")" in
                    *tessaro-en*) PROGRAM=$child ;;
                    x11vnc*) VNC=$child ;;
                    Xvfb*) XVFB=$child ;;
                esac
            done
            [ -n "$PROGRAM" ] && [ -n "$VNC" ] && [ -n "$XVFB" ] && [ -n "$(listeners_of "$PORT")" ] && break
        fi
        alive "$RUN_PID" || break
        sleep 0.1
    done
    DISPLAY_NUMBER=$((PORT - 5900))
    if [ -z "$PROGRAM" ] || [ -z "$VNC" ] || [ -z "$XVFB" ]; then
        fail "the program did not come up on a virtual display: $(cat "$LOG")"
        return 1
    fi
    # Let the program show its first prompt.
    for _ in $(seq 100); do
        DISPLAY=":$DISPLAY_NUMBER" xdotool search --name '^Eingabe$' >/dev/null 2>&1 && break
        sleep 0.1
    done
}

# Waits for the script to end; sets STATUS to its exit code.
finish_run() {
    STATUS=0
    for _ in $(seq 200); do alive "$RUN_PID" || break; sleep 0.1; done
    if alive "$RUN_PID"; then
        fail "the run command did not end"
        kill -KILL "$RUN_PID" 2>/dev/null
    fi
    wait "$RUN_PID" 2>/dev/null || STATUS=$?
}

check_nothing_left() {
    local pid
    for pid in "$PROGRAM" "$VNC" "$XVFB"; do
        alive "$pid" && fail "still running: $pid $(command_of "$pid")"
    done
    [ -z "$(listeners_of "$PORT")" ] || fail "port $PORT still listens"
    [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && fail "the virtual display's socket is still there"
    for pid in "$PROGRAM" "$VNC" "$XVFB"; do kill -KILL "$pid" 2>/dev/null; done
    return 0
}

run_case() {
    CASE=$1
    local how=$2 expected=$3
    start_run || { finish_run; return; }
    # VNC is served on the loopback address only.
    local family address
    while read -r family address; do
        case "$family $address" in
            "4 0100007F" | "6 00000000000000000000000001000000") ;;
            *) fail "VNC listens on a non-loopback address: $family $address" ;;
        esac
    done < <(listeners_of "$PORT")
    case "$how" in
        escape-in-the-program)
            DISPLAY=":$DISPLAY_NUMBER" xdotool search --sync --name '^Eingabe$' windowfocus --sync key Escape ;;
        sigint-to-the-script) kill -INT "$RUN_PID" ;;
        sigterm-to-the-script) kill -TERM "$RUN_PID" ;;
        program-crashes) kill -SEGV "$PROGRAM" ;;
    esac
    finish_run
    [ "$STATUS" = "$expected" ] || fail "the run command ended with $STATUS, not $expected: $(cat "$LOG")"
    check_nothing_left
    rm -f "$LOG"
}

run_case "the program ends by its own way out" escape-in-the-program 0
run_case "Ctrl+C to the script" sigint-to-the-script 143
run_case "SIGTERM to the script" sigterm-to-the-script 143
run_case "the program crashes" program-crashes 139

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: the run command leaves nothing behind"
