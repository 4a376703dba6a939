#!/usr/bin/env bash
# Set-up, build, run and test Tessaro on Debian 12.
#   ./tessaro.sh run     install what is missing, build, start the English build on a sample photograph
#   ./tessaro.sh test    install what is missing, build, run every test
#   ./tessaro.sh bench   install what is missing, build, print the speed and accuracy figures
#   ./tessaro.sh bench-fit [photographs]
#                        the circle fits' figures alone (default 24 photographs)
#   ./tessaro.sh fuzz [seconds [target...]]
#                        install what is missing, build the fuzz targets (clang, sanitizers) and
#                        run each for the given time (default 60 s); fails when one finds a crash
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=$ROOT/build
FUZZ_BUILD=$ROOT/build-fuzz
command=${1:-run}

BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-translations-l10n libjpeg62-turbo-dev libeigen3-dev liberfa-dev libnova-dev libexif-dev fonts-liberation)
VNC_PACKAGES=(xvfb x11vnc)
TEST_PACKAGES=(xvfb x11vnc xdotool)
BENCH_PACKAGES=(libjpeg-turbo-progs)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "== Installing the Debian packages Tessaro needs: $(echo $missing)"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "Please install these Debian packages first (as root): apt-get install $missing" >&2
            exit 1
        fi
    fi
    echo "   updating the package lists ..."
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing \
        | grep --line-buffered -E '^(Setting up|Unpacking) ' | sed -u 's/^/   /' || true
    missing=$(missing_packages "$@")
    if [ -n "$missing" ]; then
        echo "These Debian packages could not be installed: $missing" >&2
        exit 1
    fi
}

# Shows what the build does while it works: compiler messages as they come, and the build's
# progress at most every 10 s and at least every 30 s, so a long first build never looks stuck.
show_progress() {
    local started=$SECONDS last=$SECONDS line step=""
    while :; do
        if IFS= read -r -t 20 line; then
            case "$line" in
                "["*"%]"*)
                    step=${line%%]*}]
                    if (( SECONDS - last >= 10 )); then
                        echo "   $step after $((SECONDS - started)) s: ${line#*] }"
                        last=$SECONDS
                    fi
                    ;;
                "-- "*|*"Automatic MOC"*|*"Built target"*|*"Consolidate compiler"*|*"Automatic RCC"*) ;;
                *) echo "$line" ;;
            esac
        elif (( $? > 128 )); then
            echo "   ${step:-building} ... still building after $((SECONDS - started)) s"
            last=$SECONDS
        else
            break
        fi
    done
}

# Builds the given targets (all when none are given) in build/, configuring it the first time.
build() {
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        echo "== Configuring the build in build/ (first time)"
        cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$BUILD" -j"$(nproc)" "${targets[@]}" 2>&1 | show_progress
    cmake --build "$BUILD" -j"$(nproc)" "${targets[@]}" >/dev/null   # fails loudly if the build is broken
}

make_sample() {
    mkdir -p "$ROOT/samples"
    if [ ! -f "$ROOT/samples/Hannover1200.jpg" ] && [ -x "$BUILD/tools/samplegen" ]; then
        echo "== Writing the sample photograph samples/Hannover1200.jpg"
        "$BUILD/tools/samplegen" --realistic --output "$ROOT/samples/Hannover1200.jpg" >/dev/null
    fi
}

free_display() {
    local n
    for n in $(seq 42 99); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return; }
    done
}

# Processes of the virtual display, stopped whatever ends the program or this script.
PROGRAM_PID=
VNC_PID=
XVFB_PID=

stop_virtual_display() {
    local pid
    for pid in $PROGRAM_PID $VNC_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $PROGRAM_PID $VNC_PID $XVFB_PID; do
        wait "$pid" 2>/dev/null || true
    done
}

# Ctrl+C or SIGTERM to this script: the program is stopped, and the script ends with its code.
stop_on_signal() {
    trap - INT TERM
    local status=0
    if [ -n "$PROGRAM_PID" ]; then
        kill "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || status=$?
    fi
    exit "$status"
}

run_program() {
    make_sample
    cd "$ROOT/samples"
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        export XDG_RUNTIME_DIR
    fi
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec "$BUILD/tessaro-en"
    fi
    # No display here: a virtual one, served over VNC on the loopback address only.
    install_packages "${VNC_PACKAGES[@]}"
    local display port
    display=$(free_display)
    port=$((5900 + display))
    trap stop_virtual_display EXIT
    trap stop_on_signal INT TERM
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    x11vnc -display ":$display" -localhost -rfbport "$port" -nopw -forever -shared -quiet >/dev/null 2>&1 &
    VNC_PID=$!
    echo "== Tessaro runs on a virtual display. Connect a VNC viewer to 127.0.0.1:$port"
    echo "   (from another machine: ssh -L $port:127.0.0.1:$port <this machine>, then 127.0.0.1:$port)."
    echo "   Ctrl+C in the program window ends it."
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$BUILD/tessaro-en" &
    PROGRAM_PID=$!
    local status=0
    wait "$PROGRAM_PID" || status=$?
    PROGRAM_PID=
    exit "$status"
}

build_fuzz() {
    if [ ! -f "$FUZZ_BUILD/CMakeCache.txt" ]; then
        echo "== Configuring the fuzz build in build-fuzz/ (first time)"
        CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -DTESSARO_FUZZ=ON >/dev/null
    fi
    cmake --build "$FUZZ_BUILD" -j"$(nproc)" 2>&1 | show_progress
    cmake --build "$FUZZ_BUILD" -j"$(nproc)" >/dev/null
}

# Runs one fuzz target for the given seconds on its corpus, seeded from fuzz/seeds/<name>.
# Crashing, leaking and slow inputs are kept in build-fuzz/findings/<name>/. Prints one line;
# fails when the target found something.
run_fuzz_target() {
    local name=$1 seconds=$2
    local corpus=$FUZZ_BUILD/corpus/$name findings=$FUZZ_BUILD/findings/$name log=$FUZZ_BUILD/logs/$name.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")" "$FUZZ_BUILD/runtime"
    chmod 700 "$FUZZ_BUILD/runtime"
    cp -n "$ROOT/fuzz/seeds/$name"/* "$corpus"/ 2>/dev/null || true
    local status=0
    XDG_RUNTIME_DIR="$FUZZ_BUILD/runtime" UBSAN_OPTIONS=print_stacktrace=1 \
        "$FUZZ_BUILD/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -malloc_limit_mb=2560 -artifact_prefix="$findings/" \
        -print_final_stats=1 >"$log" 2>&1 || status=$?
    local runs
    runs=$(grep -oE '^Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || echo "?")
    if [ "$status" -ne 0 ]; then
        local kept
        kept=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -1 | sed 's/Test unit written to //')
        echo "fuzz_$name: FOUND A PROBLEM (exit $status); input kept: ${kept:-?}; log: $log"
        return 1
    fi
    echo "fuzz_$name: ${seconds} s, $runs runs, corpus $(ls "$corpus" | wc -l) inputs, nothing found"
}

run_fuzz() {
    local seconds=$1
    shift
    local targets=("$@")
    [ ${#targets[@]} -gt 0 ] || targets=(numbers titlepage jpeg bmp recordfile resultsfile fit)
    local failed=0 name
    for name in "${targets[@]}"; do
        run_fuzz_target "$name" "$seconds" || failed=1
    done
    return $failed
}

case "$command" in
    run)
        install_packages "${BUILD_PACKAGES[@]}"
        echo "== Building Tessaro's English program and the sample generator (the first time takes a few minutes)"
        build tessaro-en samplegen
        echo "== Starting tessaro-en on the sample photograph samples/Hannover1200.jpg"
        run_program
        ;;
    test)
        install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        echo "== Building Tessaro with every test and tool (the first time takes ten minutes or more)"
        build
        echo "== Running every test"
        cd "$BUILD"
        ctest --output-on-failure -j"$(nproc)"
        ;;
    bench)
        install_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
        echo "== Building Tessaro and its benchmarks"
        build
        # Every benchmark runs, also after one has missed a goal; the exit code tells whether any did.
        missed=0
        echo "== Speed: decoding, key redraw, magnifier, first fit, idle"
        QT_QPA_PLATFORM="offscreen:configfile=$ROOT/tools/screen-1920x1080.json" QT_QPA_PLATFORMTHEME= \
            "$BUILD/tools/bench_picture" || missed=1
        echo "== Accuracy and speed of the circle fits (key f)"
        "$BUILD/tools/bench_fit" || missed=1
        echo "== Accuracy of the series analysis"
        "$BUILD/tools/bench_series" || missed=1
        echo "== Measuring a folder without a key (tessaro-measure)"
        "$BUILD/tools/bench_folder" --folder "$BUILD/bench-folder" || missed=1
        [ "$missed" = 0 ] || echo "A benchmark missed a goal or failed (see above)." >&2
        exit "$missed"
        ;;
    bench-fit)
        install_packages "${BUILD_PACKAGES[@]}"
        echo "== Building the benchmark of the fits"
        build bench_fit
        "$BUILD/tools/bench_fit" "${@:2}"
        ;;
    fuzz)
        install_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
        echo "== Building the fuzz targets with clang and the sanitizers (the first time takes several minutes)"
        build_fuzz
        run_fuzz "${2:-60}" "${@:3}"
        ;;
    *)
        echo "usage: $0 run|test|bench|bench-fit [photographs]|fuzz [seconds [target...]]" >&2
        exit 2
        ;;
esac
