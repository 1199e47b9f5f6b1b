#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: only missing packages are fetched.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libasan8 libubsan1
  clang libclang-rt-dev
  qt6-base-dev libqt6sql6-sqlite libgl1-mesa-dev
  nlohmann-json3-dev libsqlite3-dev sqlite3
  libcpp-httplib-dev libcurl4-openssl-dev libssl-dev openssl
  libzip-dev libpugixml-dev libxlsxwriter-dev
  mdbtools mdbtools-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip xvfb xauth fonts-dejavu-core fonts-roboto-unhinted
  qt6-translations-l10n
  libreoffice-writer-nogui poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Установка пакетов: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
