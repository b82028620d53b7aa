#!/bin/sh
# Installs a build into a temporary prefix, moves the installed tree elsewhere and builds the
# embedding example, examples/embed/host.c, against it as a host of one's own would:
#   pkg-config  cc -std=c99 -pedantic -Werror host.c $(pkg-config --cflags --libs --static xbnative)
#   cmake       a project in C alone with find_package(xbnative) (tests/embed_cmake)
#   pkg-config also builds the C interface test (tests/c_interface) against the prefix and runs
#   it; and harbour (run by the Harbour suite) compiles the Harbour binding against the prefix
#   alone and builds a Harbour program with the installed xbnative.hbc. Each binds its
#   runtime, mouse driver and ports with the one routine_bind.
# The host must print "2 b", the installed package files must name no directory of the build
# machine, and the archive must hold none of the shell's own objects (consoles, signals, stacks). Everything else is read from the build directory's cache.
# Usage: sh tests/embed_install.sh BUILD_DIR pkg-config|cmake|harbour [HBMK2]
set -eu

fail() {
    echo "embed_install: $*" >&2
    exit 1
}
[ $# -ge 2 ] || fail "usage: embed_install.sh BUILD_DIR pkg-config|cmake|harbour [HBMK2]"
[ -f "$1/CMakeCache.txt" ] || fail "$1 is no configured build directory"
build=$(cd "$1" && pwd)
check=$2
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake=$(cache CMAKE_COMMAND)
source=$(cache CMAKE_HOME_DIRECTORY)
cc=$(cache CMAKE_C_COMPILER)
libdir=$(cache CMAKE_INSTALL_LIBDIR)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/xbn-embed.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$cmake" --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
# Nothing may depend on the prefix given at install time.
mv "$tmp/installed" "$tmp/prefix"
prefix=$tmp/prefix

# Fails when one of the files names the source or the build directory.
no_build_paths() {
    for file in "$@"; do
        [ -f "$file" ] || fail "not installed: ${file#"$prefix"/}"
        for dir in "$source" "$build"; do
            ! grep -qF "$dir" "$file" || fail "${file#"$prefix"/} names $dir"
        done
    done
}

# The archive holds what an embedding runtime links, and none of the shell's own code.
ar=$(cache CMAKE_AR)
shell_objects=$("$ar" t "$prefix/$libdir/libxbnative.a" | grep -E 'console|signal|thread_stack' || true)
[ -z "$shell_objects" ] || fail "the installed archive holds the shell's objects:" $shell_objects

case $check in
pkg-config)
    command -v pkg-config >/dev/null 2>&1 ||
        fail "pkg-config is not installed; make deps installs it"
    pcdir=$prefix/$libdir/pkgconfig
    no_build_paths "$pcdir/xbnative.pc"
    flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs --static xbnative) ||
        fail "pkg-config does not accept the installed xbnative.pc"
    # $flags is split into words on purpose.
    # The example as installed beside the README.
    docdir=$prefix/$(cache CMAKE_INSTALL_DATAROOTDIR)/doc/xbnative
    [ -f "$docdir/README.md" ] || fail "not installed: ${docdir#"$prefix"/}/README.md"
    "$cc" -std=c99 -pedantic -Werror "$docdir/examples/embed/host.c" $flags -o "$tmp/host" ||
        fail "the example does not build with: $flags"
    "$cc" -std=c99 -pedantic -Werror -Wall -Wextra "$source/tests/c_interface/c_interface_test.c" \
        $flags -o "$tmp/c_interface_test" || fail "the C interface test does not build with: $flags"
    "$tmp/c_interface_test" >"$tmp/c_interface.log" 2>&1 ||
        { cat "$tmp/c_interface.log" >&2; fail "the C interface test failed against the prefix"; }
    ;;
harbour)
    hbmk2=${3:-}
    [ -x "$hbmk2" ] || fail "harbour: no hbmk2 given"
    hbc=$prefix/$libdir/harbour/xbnative.hbc
    if [ ! -f "$hbc" ]; then # make harbour has not been run: the .hbc as the install has it
        mkdir -p "$prefix/$libdir/harbour"
        cp "$build/harbour-install/xbnative.hbc" "$source/bindings/harbour/clipper_screens.prg" \
            "$prefix/$libdir/harbour/"
    fi
    no_build_paths "$hbc"
    # The binding from its sources and the prefix's headers alone, in the prefix's library folder.
    (cd "$tmp" && "$hbmk2" -hblib -q0 -inc -workdir="$tmp/hbobj" -o"$prefix/$libdir/xbnharbour" \
        -i"$prefix/include" -cflag=-Wall -cflag=-Wextra -cflag=-Werror \
        "$source"/bindings/harbour/*.c) >"$tmp/hb.log" 2>&1 ||
        { cat "$tmp/hb.log" >&2; fail "the Harbour binding does not build against the prefix"; }
    printf '%s\n' 'OutStd(hb_ntos(COUNTSTR("aa", "aaaa")), PARSESTR(2, ",", "a,,b,c"))' >"$tmp/t.prg"
    (cd "$tmp" && "$hbmk2" -q0 -gtnul -o"$tmp/host" t.prg "$hbc") >>"$tmp/hb.log" 2>&1 ||
        { cat "$tmp/hb.log" >&2; fail "a Harbour program does not build with $hbc"; }
    ;;
cmake)
    no_build_paths "$prefix/$libdir/cmake/xbnative"/*.cmake
    generator=$(cache CMAKE_GENERATOR)
    make_program=$(cache CMAKE_MAKE_PROGRAM)
    "$cmake" -S "$source/tests/embed_cmake" -B "$tmp/build" -G "$generator" \
        ${make_program:+"-DCMAKE_MAKE_PROGRAM=$make_program"} -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/cmake.log" 2>&1 &&
        "$cmake" --build "$tmp/build" >>"$tmp/cmake.log" 2>&1 ||
        { cat "$tmp/cmake.log" >&2; fail "the C project with find_package(xbnative) does not build"; }
    cp "$tmp/build/host" "$tmp/host"
    ;;
*)
    fail "no check '$check': pkg-config, cmake or harbour"
    ;;
esac

out=$("$tmp/host") || fail "the host failed"
[ "$out" = "2 b" ] || fail "the host printed '$out', not '2 b'"
echo "embed_install $check: 2 b"
