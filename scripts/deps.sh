#!/bin/sh
# Installs the Debian packages that the named parts of the work need, when one is missing:
#   build  the compiler, CMake, Ninja, GoogleTest, Google Benchmark (the release build) and
#          libedit (line editing at the shell's prompt; the build goes on without it)
#   fuzz   clang with its sanitizer and libFuzzer runtime
#   test   what the tests drive from outside: tmux, pkg-config; an X server with no screen,
#          xterm in it, xdotool for its keys and clicks, Python for the harness (tests/x11)
#   harbour  what building Harbour from its source tarball takes: make, gcc, xz
#   windows  the mingw-w64 cross compilers for 64 and 32 bits (posix threads), Wine with its
#          32-bit half (the i386 architecture added to dpkg first), GoogleTest's source,
#          Python (the COM port test drives a pseudo-terminal), tmux, zip and unzip (the
#          Windows package), Xvfb and xdotool (Harbour programs in a Wine console window)
# make deps and make windows-deps install: as root it runs apt-get, its output shown; otherwise
# it prints the one line to run. With --check first (every other target) it names what is
# missing; as root it then installs it the same way, so that a fresh machine's make demo works,
# and otherwise names the make target that installs it and exits 1.
#   deps.sh [--check] PART...
set -e
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
need=""
add_i386=""
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
[ $# -gt 0 ] || set -- build
for part in "$@"; do
  case "$part" in
    build)
      have_cmd cmake || need="$need cmake"
      have_cmd ninja || need="$need ninja-build"
      have_cmd g++ || need="$need g++"
      have_pkg libgtest-dev || need="$need libgtest-dev"
      have_pkg libgmock-dev || need="$need libgmock-dev"
      have_pkg libbenchmark-dev || need="$need libbenchmark-dev"
      have_pkg libedit-dev || need="$need libedit-dev"
      ;;
    fuzz)
      have_cmd clang++ || need="$need clang"
      have_pkg libclang-rt-14-dev || have_pkg libclang-rt-dev || need="$need libclang-rt-dev"
      ;;
    test)
      have_cmd tmux || need="$need tmux"
      have_cmd pkg-config || need="$need pkg-config"
      have_cmd Xvfb || need="$need xvfb"
      have_cmd xterm || need="$need xterm"
      have_cmd xdotool || need="$need xdotool"
      have_cmd python3 || need="$need python3"
      have_pkg fonts-dejavu-core || need="$need fonts-dejavu-core"
      ;;
    harbour)
      have_cmd make || need="$need make"
      have_cmd gcc || need="$need gcc"
      have_cmd xz || need="$need xz-utils"
      ;;
    windows)
      have_cmd cmake || need="$need cmake"
      have_cmd ninja || need="$need ninja-build"
      have_cmd x86_64-w64-mingw32-g++-posix || need="$need g++-mingw-w64-x86-64-posix"
      have_cmd i686-w64-mingw32-g++-posix || need="$need g++-mingw-w64-i686-posix"
      have_pkg wine || need="$need wine"
      have_pkg wine64 || need="$need wine64"
      if ! have_pkg wine32:i386; then
        need="$need wine32:i386"
        dpkg --print-foreign-architectures | grep -qx i386 || add_i386=yes
      fi
      have_pkg googletest || need="$need googletest"
      have_cmd python3 || need="$need python3"
      have_cmd tmux || need="$need tmux"
      have_cmd zip || need="$need zip"
      have_cmd unzip || need="$need unzip"
      have_cmd Xvfb || need="$need xvfb"
      have_cmd xdotool || need="$need xdotool"
      ;;
    *)
      echo "deps.sh: no such part '$part' (build, fuzz, test, harbour or windows)" >&2
      exit 2
      ;;
  esac
done
[ -z "$need" ] && exit 0
if [ "$check" = yes ]; then
  installer="make deps"
  case " $* " in *" windows "*) installer="make windows-deps" ;; esac
  echo "missing packages:$need" >&2
  # As root a target goes on as the quick start promises: it installs them, saying so.
  if [ "$(id -u)" != 0 ]; then
    echo "install them with:  $installer  (as root; it runs apt-get install)" >&2
    exit 1
  fi
  echo "installing them first, as $installer does:" >&2
fi
if [ "$(id -u)" = 0 ]; then
  echo "installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  [ -z "$add_i386" ] || dpkg --add-architecture i386
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y $need
else
  echo "missing packages:$need"
  [ -z "$add_i386" ] || echo "run:  sudo dpkg --add-architecture i386 && sudo apt-get update"
  echo "run:  sudo apt-get install -y$need"
  exit 1
fi
