#!/usr/bin/env bash
# Installs what building Vyx needs on a fresh Debian machine (run as root, or with sudo available).
# With --tests it also installs what the test suite needs, with --fuzz what scripts/fuzz.sh needs,
# with --fonts what scripts/fetch-fonts.sh needs.
set -euo pipefail

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(build-essential cmake ninja-build pkg-config ccache patch juce-modules-source
          libfreetype-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
          libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev libutf8proc-dev libfontconfig-dev)
for option in "$@"; do
    case "$option" in
        # g++-mingw-w64-x86-64-posix: the Windows syntax check of every product source (scripts/test.sh),
        # with the 64-bit Windows headers it depends on; no other MinGW-w64 compiler is used.
        # The fonts give the tests a face for Greek, Hebrew, Arabic, Korean, Chinese and Japanese names,
        # and DejaVu one for emoji. libxcb1-dev: the test host that talks to the X server through XCB
        # alone, never loading Xlib.
        --tests) packages+=(libgtest-dev libbenchmark-dev xvfb xauth sox libxtst-dev libxcb1-dev g++-mingw-w64-x86-64-posix
                            fonts-noto-core fonts-noto-cjk fonts-dejavu-core) ;;
        # scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
        --fuzz) packages+=(clang libclang-rt-dev xvfb xauth) ;;
        # scripts/fetch-fonts.sh: npm fetches the typefaces (the build itself needs no network).
        --fonts) packages+=(npm) ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
