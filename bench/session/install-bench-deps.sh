#!/usr/bin/env bash
# Installs the Debian packages only the side-by-side session benchmark needs:
# the reference terminals, the X server they run in, Mesa for alacritty's
# OpenGL, and the X11/XTEST headers the key-latency probe is built with.
# CI never runs this. Safe to run again: nothing is fetched when all is there.
set -euo pipefail

packages=(
  xvfb xauth x11-utils alacritty xterm libgl1-mesa-dri libegl-mesa0
  libx11-dev libxtst-dev openssh-client openssh-server
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
