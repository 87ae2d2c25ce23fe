#!/usr/bin/env bash
# Installs every Debian package the player, its tests and its tools need.
# Safe to run again: apt skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # window, units and event loop
  qt6-base-dev
  # HTTP
  libcurl4-openssl-dev ca-certificates openssl
  # regular expressions and code pages
  libpcre2-dev libicu-dev
  # audio
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-tools
  # sound out of a desktop's sound server or card (without either, songs play silently)
  gstreamer1.0-pulseaudio gstreamer1.0-alsa
  # TLS for the https streams of the HTTP source
  glib-networking
  # test servers and the stand-in radio service
  libcpp-httplib-dev libssl-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev nodejs curl
  # the players that the start-up benchmark compares with (gst-play-1.0, mpv)
  gstreamer1.0-plugins-base-apps mpv
  # the real binary under a virtual display
  xvfb xauth xdotool x11-utils xclip imagemagick
  # CJK glyphs for the window's texts
  fontconfig fonts-wqy-zenhei
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_prefix[@]}" apt-get update
"${sudo_prefix[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
