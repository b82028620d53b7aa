/* The far side of a serial port for the tests: opens a pseudo-terminal, runs a command with
   the port's device in XBN_PTY, and writes every byte the command sent to the port into a
   file, as hex.
   Usage: pty_capture OUTFILE COMMAND [ARG...]; exits with the command's status. */
#define _XOPEN_SOURCE 600
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

static void drain(int master, FILE* out, int timeout_ms) {
    struct pollfd p = {master, POLLIN, 0};
    unsigned char buf[256];
    while (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) fprintf(out, "%02X", buf[i]);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: pty_capture OUTFILE COMMAND [ARG...]\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("pty_capture: posix_openpt");
        return 2;
    }
    const char* name = ptsname(master);
    /* Held open here, so the port does not hang up when the command closes it. */
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    FILE* out = fopen(argv[1], "w");
    if (slave < 0 || !out) {
        perror("pty_capture");
        return 2;
    }
    setenv("XBN_PTY", name, 1);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        close(slave);
        execvp(argv[2], argv + 2);
        perror("pty_capture: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) drain(master, out, 20);
    drain(master, out, 200);
    fputc('\n', out);
    fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
