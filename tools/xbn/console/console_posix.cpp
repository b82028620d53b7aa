// The POSIX terminal: raw mode, full screen, mouse reporting, and the way back on every exit.
#include "console_posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console_text.h"

namespace xbn {

namespace {

// What a signal handler needs to give the terminal back; static so the handler may use it.
struct Saved {
    int fd = -1;
    int out = -1;
    termios settings{};
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t new_line = 1;  // the cursor is not at the start of a line
};
Saved saved;

// The screen is drawn on the terminal's own screen, not the alternate one, so that it stays
// there when the program ends, as the runtime leaves it. Entering: cursor hidden, mouse
// reports while a button is held in SGR form (1006; urxvt's 1015 where that is all there is),
// Alt as Esc before the key (1036, 1039; the terminal's own setting kept, XTSAVE), screen
// cleared. Leaving: mouse off, the Alt setting back, colours reset and the ordinary character
// set chosen (a frame cut short by a signal may have left the line-drawing set), cursor shown;
// then the shell's prompt goes to the start of the line below the cursor, or of the cursor's
// own line when it stands at its start.
constexpr char kLeave[] =
    "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1036r\x1b[?1039r\x1b[0m\x1b(B\x1b[?25h";

void write_leave() {
    ssize_t ignored = ::write(saved.out, kLeave, sizeof kLeave - 1);
    if (saved.new_line) ignored = ::write(saved.out, "\r\n", 2);
    (void)ignored;
}
constexpr char kEnter[] =
    "\x1b[?25l\x1b[?1002h\x1b[?1015h\x1b[?1006h\x1b[?1036s\x1b[?1036h\x1b[?1039s\x1b[?1039h"
    "\x1b[0m\x1b[2J";

void restore_now() {
    if (!saved.active) return;
    saved.active = 0;
    write_leave();
    tcsetattr(saved.fd, TCSAFLUSH, &saved.settings);
}

// Installs action(i) for each signal sigs[i], keeping the one before in before[i].
template <size_t N, class Action>
void hook(const int (&sigs)[N], struct sigaction (&before)[N], Action action) {
    for (size_t i = 0; i < N; ++i) {
        const struct sigaction sa = action(i);
        sigaction(sigs[i], &sa, &before[i]);
    }
}

// Puts back the handlers hook kept.
template <size_t N>
void unhook(const int (&sigs)[N], const struct sigaction (&before)[N]) {
    for (size_t i = 0; i < N; ++i) sigaction(sigs[i], &before[i], nullptr);
}

// Every signal whose default is to end the process, but the faults (below) and SIGPIPE, which
// the shell ignores so that a closed output is a failed write.
constexpr int kSignals[] = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
struct sigaction previous[std::size(kSignals)];

void on_signal(int sig) {
    restore_now();
    // Die of the same signal, so the parent sees how the program ended.
    signal(sig, SIG_DFL);
    raise(sig);
}

void at_exit() {
    restore_now();
}

// Job control and resizing. The handlers note that the picture must be drawn again and wake
// read_input through a pipe of their own; only async-signal-safe calls in them.
struct JobControl {
    termios raw{};  // the settings while entered, to take the terminal again after a stop
    int wake[2] = {-1, -1};
    volatile sig_atomic_t redraw = 0;
    volatile sig_atomic_t given_back = 0;  // left for a stop, not taken again yet
};
JobControl job;

constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction job_previous[std::size(kJobSignals)];

void wake_reader() {
    job.redraw = 1;
    if (job.wake[1] >= 0) {
        const char b = 1;
        ssize_t ignored = ::write(job.wake[1], &b, 1);  // a full pipe is awake already
        (void)ignored;
    }
}

void on_resize(int) {
    const int e = errno;
    wake_reader();
    errno = e;
}

void take_again() {
    job.given_back = 0;
    tcsetattr(saved.fd, TCSADRAIN, &job.raw);
    ssize_t ignored = ::write(saved.out, kEnter, sizeof kEnter - 1);
    (void)ignored;
}

// Ctrl-Z: the terminal goes back to the shell as it was, then the process stops as it would
// have without the handler. It continues here, after on_continue has taken the terminal again;
// a process group without a job-control shell is not stopped at all, and takes it at once.
void on_stop(int sig) {
    const int e = errno;
    if (saved.active) {
        job.given_back = 1;
        write_leave();
        tcsetattr(saved.fd, TCSADRAIN, &saved.settings);
    }
    struct sigaction dfl {
    }, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    sigaction(sig, &mine, nullptr);
    if (saved.active && job.given_back && tcgetpgrp(saved.fd) == getpgrp()) {
        take_again();
        wake_reader();
    }
    errno = e;
}

// Continued (after Ctrl-Z or a SIGSTOP from outside): raw input and the full screen again,
// but only in the foreground; a job continued in the background waits until it is brought
// to the front, which continues it once more.
void on_continue(int) {
    const int e = errno;
    if (saved.active && tcgetpgrp(saved.fd) == getpgrp()) take_again();
    wake_reader();
    errno = e;
}

// Holds the job-control signals back for its lifetime; they come when it ends.
struct JobSignalsHeld {
    sigset_t before;
    JobSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kJobSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &before);
    }
    ~JobSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    JobSignalsHeld(const JobSignalsHeld&) = delete;
    JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;
};

void watch_job_control(const termios& raw) {
    job.raw = raw;
    job.redraw = 0;
    if (job.wake[0] < 0 && pipe(job.wake) == 0) {
        for (int fd : job.wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    hook(kJobSignals, job_previous, [](size_t i) {
        void (*const handlers[])(int) = {on_stop, on_continue, on_resize};
        struct sigaction sa {};
        sa.sa_handler = handlers[i];
        sigemptyset(&sa.sa_mask);  // a continue runs inside the stop's handler
        sa.sa_flags = SA_RESTART;
        return sa;
    });
}

void unwatch_job_control() {
    unhook(kJobSignals, job_previous);
    for (int& fd : job.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// A crash (a bad address, a stack overflow, a bad instruction or division) gives the terminal
// back too. The handler runs on a stack of its own, since the fault may be that the stack ran
// out; it puts the handler that was there before back and returns, so the fault happens
// again and the process ends as it would have (with a sanitizer's report, where there is one).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction crash_previous[std::size(kCrashSignals)];

void on_crash(int sig, siginfo_t* info, void*) {
    restore_now();
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &crash_previous[i], nullptr);
    if (info->si_code <= 0) raise(sig);  // sent, not a fault: returning would not repeat it
}

// The thread's alternate stack before ours, put back when the terminal is left: the thread may
// end after that (the shell runs on a thread of its own), and what set it up (a sanitizer)
// takes it down then.
stack_t alternate_before{};

void hook_crashes() {
    static char alternate[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alternate;
    ss.ss_size = sizeof alternate;
    sigaltstack(&ss, &alternate_before);
    hook(kCrashSignals, crash_previous, [](size_t) {
        struct sigaction sa {};
        sa.sa_sigaction = on_crash;
        sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        return sa;
    });
}

}  // namespace
}  // namespace xbn

// A sanitizer that found a fault calls this before it ends the process; absent otherwise.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace xbn {
namespace {

void hook_sanitizer_exit() {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(at_exit);
    // GCC links UndefinedBehaviorSanitizer as a runtime of its own, with a callback of its own.
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        using SetCallback = void (*)(void (*)(void));
        if (auto set =
                reinterpret_cast<SetCallback>(dlsym(ubsan, "__sanitizer_set_death_callback")))
            set(at_exit);
        dlclose(ubsan);
    }
}

}  // namespace

bool PosixTerminal::size(int& rows, int& cols) const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

bool PosixTerminal::enter(std::string& error) {
    if (entered_) return true;
    termios t{};
    if (tcgetattr(in_, &t) != 0) {
        error = std::string("the input is no terminal: ") + std::strerror(errno);
        return false;
    }
    saved.fd = in_;
    saved.out = out_;
    saved.settings = t;
    termios raw = t;
    // Bytes as typed, no echo. Ctrl-C is a key (3, as the runtime's terminal gives it), so
    // that a program may ask before it ends; Ctrl-\ still ends the shell (SIGQUIT) and Ctrl-Z
    // stops it, each with the terminal given back.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_, TCSAFLUSH, &raw) != 0) {
        error = std::string("cannot set the terminal to raw input: ") + std::strerror(errno);
        return false;
    }
    static bool hooked = false;
    if (!hooked) {
        std::atexit(at_exit);
        hooked = true;
    }
    hook(kSignals, previous, [](size_t) {
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        return sa;
    });
    // One the shell was started with ignored (nohup's SIGHUP) stays ignored.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (previous[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &previous[i], nullptr);
    hook_crashes();
    hook_sanitizer_exit();
    saved.active = 1;
    entered_ = true;
    watch_job_control(raw);
    write_all(kEnter);
    return true;
}

void PosixTerminal::leave() {
    if (!entered_) return;
    entered_ = false;
    restore_now();
    unwatch_job_control();
    unhook(kSignals, previous);
    unhook(kCrashSignals, crash_previous);
    sigaltstack(&alternate_before, nullptr);
}

void PosixTerminal::cursor_at_line_start(bool yes) {
    saved.new_line = yes ? 0 : 1;
}

bool PosixTerminal::take_redraw() {
    if (!job.redraw) return false;
    job.redraw = 0;
    return true;
}

void PosixTerminal::write_all(const std::string& bytes) {
    // A stop in the middle of a frame would put the way back inside an escape sequence.
    const JobSignalsHeld held;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal has gone: nothing more to show
        done += size_t(n);
    }
}

std::string PosixTerminal::read_input(int timeout_ms, bool& eof) {
    eof = false;
    if (job.redraw) return "";  // a resize or a continue came before the wait
    pollfd fds[2] = {{in_, POLLIN, 0}, {job.wake[0], POLLIN, 0}};
    const int r = poll(fds, job.wake[0] >= 0 ? 2 : 1, timeout_ms);
    if (r <= 0) return "";
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(job.wake[0], drain, sizeof drain) > 0) {
        }
        return "";
    }
    const pollfd& p = fds[0];
    if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) eof = true;
        return "";
    }
    char buf[256];
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof = true;
        return "";
    }
    return std::string(buf, size_t(n));
}

}  // namespace xbn

namespace xbn {

// A terminal takes the bytes as they are.
bool console_write_text(FILE*, std::string_view) {
    return false;
}

bool console_write_codepage(FILE*, std::string_view, int) {
    return false;
}

}  // namespace xbn
