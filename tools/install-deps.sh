#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld clang-format-14 clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source
  ardour gdb
  libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev libxdamage-dev libgl-dev
  libcurl4-openssl-dev
  librapidxml-dev libutfcpp-dev nlohmann-json3-dev libmsgpack-cxx-dev
  libboost-dev libboost-serialization-dev libboost-filesystem-dev libboost-system-dev
  libpoco-dev zlib1g-dev libsqlite3-dev sqlite3 libsndfile1-dev libfftw3-dev libhunspell-dev hunspell-en-us
  xvfb xauth openbox libgl1-mesa-dri locales
  fonts-font-awesome fonts-inter fonts-dejavu-extra python3-fonttools python3-pil python3-mido
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The tests of number texts under a host locale with a decimal comma need a German locale.
generate_comma_locale() {
  if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
    echo "Generating the de_DE.UTF-8 locale"
    $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  generate_comma_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
generate_comma_locale
