#!/usr/bin/env bash
# Set-up, build, run and test Tessaro on Debian 12.
#   ./tessaro.sh run     install what is missing, build, start the English build on a sample photograph
#   ./tessaro.sh test    install what is missing, build, run every test
#   ./tessaro.sh bench   install what is missing, build, print the speed figures
#   ./tessaro.sh fuzz    install what is missing, build the fuzz targets, run each for a while
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=$ROOT/build
command=${1:-run}

BUILD_PACKAGES=(cmake make g++ qt6-base-dev libjpeg62-turbo-dev fonts-liberation)
VNC_PACKAGES=(xvfb x11vnc)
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
    echo "== Installing: $missing"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "Please install these Debian packages first (as root): apt-get install $missing" >&2
            exit 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

build() {
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$BUILD" -j"$(nproc)" 2>&1 | grep -vE '^\[ *[0-9]+%\]|^-- |Automatic MOC|Built target|Consolidate compiler' || true
    cmake --build "$BUILD" -j"$(nproc)" >/dev/null   # fails loudly if the build is broken
}

make_sample() {
    mkdir -p "$ROOT/samples"
    if [ ! -f "$ROOT/samples/Hannover1200.jpg" ] && [ -x "$BUILD/tools/samplegen" ]; then
        "$BUILD/tools/samplegen" --output "$ROOT/samples/Hannover1200.jpg" >/dev/null
    fi
}

free_display() {
    local n
    for n in $(seq 42 99); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return; }
    done
}

run_program() {
    make_sample
    cd "$ROOT/samples"
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec "$BUILD/tessaro-en"
    fi
    # No display here: a virtual one, served over VNC on the loopback address only.
    install_packages "${VNC_PACKAGES[@]}"
    local display port
    display=$(free_display)
    port=$((5900 + display))
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    local xvfb=$!
    trap 'kill $xvfb $vnc 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    x11vnc -display ":$display" -localhost -rfbport "$port" -nopw -forever -shared -quiet >/dev/null 2>&1 &
    local vnc=$!
    echo "== Tessaro runs on a virtual display. Connect a VNC viewer to 127.0.0.1:$port"
    echo "   (from another machine: ssh -L $port:127.0.0.1:$port <this machine>, then 127.0.0.1:$port)."
    echo "   Ctrl+C in the program window ends it."
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$BUILD/tessaro-en"
}

case "$command" in
    run)
        install_packages "${BUILD_PACKAGES[@]}"
        build
        run_program
        ;;
    test)
        install_packages "${BUILD_PACKAGES[@]}"
        build
        cd "$BUILD"
        ctest --output-on-failure -j"$(nproc)"
        ;;
    bench)
        install_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
        build
        QT_QPA_PLATFORM="offscreen:configfile=$ROOT/tools/screen-1920x1080.json" QT_QPA_PLATFORMTHEME= \
            "$BUILD/tools/bench_picture"
        ;;
    *)
        echo "usage: $0 run|test|bench" >&2
        exit 2
        ;;
esac
