// xbn: the shell that runs xBase statements against the reference host.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <cstdio>

#include "shell.h"

#ifndef _WIN32
namespace {

// The shell runs on a thread with a stack of its own size, whatever `ulimit -s` gives the
// first thread (which may be too small for a script's first error to find its way out): the
// parser's and the evaluator's bounds then hold on the same stack everywhere.
constexpr size_t kShellStack = size_t(16) << 20;

struct ShellRun {
    int argc;
    char** argv;
    sigset_t signals;  // the first thread's mask, which the shell's thread takes back
    int code = 0;
};

void* run_shell_thread(void* p) {
    auto* run = static_cast<ShellRun*>(p);
    pthread_sigmask(SIG_SETMASK, &run->signals, nullptr);
    run->code = xbn::shell::shell_main(run->argc, run->argv);
    return nullptr;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The shell's output is the same bytes on every system: a line ends in \n alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return xbn::shell::shell_main(argc, argv);
#else
    // A reader that went away makes a write fail, which ends the run with exit 1 and says so,
    // rather than ending the shell unseen.
    signal(SIGPIPE, SIG_IGN);
    ShellRun run{argc, argv, {}};
    // Signals go to the shell's thread: this one blocks them all while it waits.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &run.signals);
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, kShellStack) == 0 &&
                  pthread_create(&thread, &attr, run_shell_thread, &run) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        pthread_sigmask(SIG_SETMASK, &run.signals, nullptr);
        return xbn::shell::shell_main(argc, argv);
    }
    pthread_join(thread, nullptr);
    return run.code;
#endif
}
