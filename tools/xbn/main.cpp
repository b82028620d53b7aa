// xbn: the shell that runs xBase statements against the reference host.
#include "shell.h"

int main(int argc, char** argv) {
    return xbn::shell::shell_main(argc, argv);
}
