#!/usr/bin/env bash
# Installs the Debian 12 packages Skyvane builds and runs with, but only those that are missing,
# so a second run costs a dpkg query and nothing else.
set -euo pipefail

# clang, libclang-rt-14-dev: the libFuzzer targets (scripts/fuzz.sh), whose corpora scripts/test.sh
# replays.
# libqt6opengl6-dev: the Qt Charts CMake package asks for Qt6OpenGL, which qt6-charts-dev does not
# pull in.
# libopenal-dev: the speech player asks OpenAL whether there is a sound device (SFML cannot say).
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core
  libsfml-dev xvfb xauth libgl1-mesa-dri libmpg123-dev libx11-dev libxtst-dev
  espeak-ng-data libespeak-ng-dev libpocketsphinx-dev pocketsphinx-en-us libsamplerate0-dev
  libopenal-dev
  libpugixml-dev libasio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
