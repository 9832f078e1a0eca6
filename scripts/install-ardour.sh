#!/usr/bin/env bash
# Installs what the headless Ardour check needs: Ardour 7 (its Lua session tool and VST3
# scanner) and sox for the test signal. Always exits 0: a machine where Ardour cannot be
# installed skips that check instead of failing the build.
set -u

have_all() {
    command -v ardour7-lua >/dev/null 2>&1 && [ -x /usr/lib/ardour7/ardour-vst3-scanner ] \
        && command -v sox >/dev/null 2>&1
}

if have_all; then
    echo "install-ardour: Ardour 7 and sox are already installed"
    exit 0
fi

as_root=()
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root=(sudo -n)
    else
        echo "install-ardour: not root and no sudo, so Ardour cannot be installed; the Ardour check will be skipped"
        exit 0
    fi
fi

export DEBIAN_FRONTEND=noninteractive
packages=(ardour sox)
if ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null; then
    "${as_root[@]}" apt-get update -qq || true
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null || true
fi

if have_all; then
    echo "install-ardour: installed Ardour 7 and sox"
else
    echo "install-ardour: Ardour 7 could not be installed; the Ardour check will be skipped"
fi
exit 0
