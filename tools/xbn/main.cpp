// xbn: the shell that runs xBase statements against the reference host.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>

#include "shell.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // The shell's output is the same bytes on every system: a line ends in \n alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    return xbn::shell::shell_main(argc, argv);
}
