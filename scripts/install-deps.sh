#!/usr/bin/env bash
# Installs every Debian 12 package Velnor needs to build, run, test and benchmark,
# and any further packages named on the command line (the session benchmark's
# reference programs, say). Safe to run again: nothing is fetched when all is there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-format
  # core and client
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtqml-models qml6-module-qtquick-shapes
  qml6-module-qttest qml6-module-qtquick-particles
  qcoro-qt6-dev qtkeychain-qt6-dev
  nlohmann-json3-dev libssl-dev libssh-dev libvterm-dev
  fonts-jetbrains-mono fonts-material-design-icons-iconfont librsvg2-bin
  # account service
  libcpp-httplib-dev libsqlite3-dev libpq-dev libsodium-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  openssh-server openssh-client postgresql gnome-keyring dbus dbus-x11 libsecret-tools
  xvfb xauth x11-utils wrk curl python3 procps iproute2
  "$@"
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
