#!/bin/sh
# Installs the Debian packages the build needs, when one is missing.
# As root it runs apt-get; otherwise it prints the one line to run.
set -e
need=""
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
have_cmd cmake || need="$need cmake"
have_cmd ninja || need="$need ninja-build"
have_cmd g++ || need="$need g++"
have_cmd clang++ || need="$need clang"
have_cmd pkg-config || need="$need pkg-config"  # the install test builds a host through it
have_pkg libclang-rt-14-dev || have_pkg libclang-rt-dev || need="$need libclang-rt-dev"
have_pkg libgtest-dev || need="$need libgtest-dev"
have_pkg libgmock-dev || need="$need libgmock-dev"
have_pkg libbenchmark-dev || need="$need libbenchmark-dev"
for extra in "$@"; do
  case "$extra" in
    tmux) have_cmd tmux || need="$need tmux" ;;
  esac
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $need >/dev/null
else
  echo "missing packages:$need"
  echo "run:  sudo apt-get install -y$need"
  exit 1
fi
