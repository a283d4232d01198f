#!/usr/bin/env bash
# Installs, on top of the project's own packages, the Debian packages only the
# side-by-side session benchmark needs: the reference terminals, Mesa for
# alacritty's OpenGL, and the X11/XTEST headers the key-latency probe is built
# with. CI never runs this. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/install-deps.sh alacritty xterm libgl1-mesa-dri libegl-mesa0 libx11-dev libxtst-dev
