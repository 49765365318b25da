#!/usr/bin/env bash
# Installs the Debian packages keyhole needs (Debian 12). Uses sudo when not root.
# Skips apt-get entirely when everything is already installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld
    libbullet-dev libglm-dev nlohmann-json3-dev libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev zlib1g-dev
    clang libclang-rt-14-dev clang-format clang-tidy iwyu
    python3 python3-jsonschema graphviz
    # the desktop simulator (keyhole sim) and its headless tests: SDL2, Dear ImGui with its
    # backend sources, a GL loader, and Xvfb with Mesa's software OpenGL
    libsdl2-dev libimgui-dev libstb-dev libepoxy-dev
    xvfb xauth libgl1-mesa-dri libglx-mesa0
    # the headset backend (keyhole vr): the OpenXR loader and headers, the SDK's tools, and
    # the core validation layer that CI runs the headset tests under
    libopenxr-dev libopenxr-loader1 libopenxr-utils openxr-layer-corevalidation libx11-dev
)
if [ "${KEYHOLE_EXTRA_PACKAGES:-}" != "" ]; then
    # shellcheck disable=SC2206
    packages+=(${KEYHOLE_EXTRA_PACKAGES})
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
else
    SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
