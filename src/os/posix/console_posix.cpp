// The POSIX terminal: raw mode, full screen, mouse reporting, and the way back on every exit.
#include "console_posix.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace xbn {

namespace {

// What a signal handler needs to give the terminal back; static so the handler may use it.
struct Saved {
    int fd = -1;
    int out = -1;
    termios settings{};
    volatile sig_atomic_t active = 0;
};
Saved saved;

// Mouse off (button events, SGR), colours reset, normal screen, cursor shown.
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1002l\x1b[0m\x1b[?1049l\x1b[?25h";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?1002h\x1b[?1006h\x1b[0m\x1b[2J";

void restore_now() {
    if (!saved.active) return;
    saved.active = 0;
    ssize_t ignored = ::write(saved.out, kLeave, sizeof kLeave - 1);
    (void)ignored;
    tcsetattr(saved.fd, TCSAFLUSH, &saved.settings);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previous[5];

void on_signal(int sig) {
    restore_now();
    // Die of the same signal, so the parent sees how the program ended.
    signal(sig, SIG_DFL);
    raise(sig);
}

void at_exit() {
    restore_now();
}

// A crash (a bad address, a stack overflow, a bad instruction or division) gives the terminal
// back too. The handler runs on a stack of its own, since the fault may be that the stack ran
// out; it puts the handler that was there before back and returns, so the fault happens
// again and the process ends as it would have (with a sanitizer's report, where there is one).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction crash_previous[4];

void on_crash(int sig, siginfo_t* info, void*) {
    restore_now();
    for (size_t i = 0; i < 4; ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &crash_previous[i], nullptr);
    if (info->si_code <= 0) raise(sig);  // sent, not a fault: returning would not repeat it
}

void hook_crashes() {
    static char alternate[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alternate;
    ss.ss_size = sizeof alternate;
    sigaltstack(&ss, nullptr);
    for (size_t i = 0; i < 4; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = on_crash;
        sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(kCrashSignals[i], &sa, &crash_previous[i]);
    }
}

void unhook_crashes() {
    for (size_t i = 0; i < 4; ++i) sigaction(kCrashSignals[i], &crash_previous[i], nullptr);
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
    // Bytes as typed, no echo; Ctrl-C still raises SIGINT so the way out restores the terminal.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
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
    for (size_t i = 0; i < 5; ++i) {
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(kSignals[i], &sa, &previous[i]);
    }
    hook_crashes();
    hook_sanitizer_exit();
    saved.active = 1;
    entered_ = true;
    write_all(kEnter);
    return true;
}

void PosixTerminal::leave() {
    if (!entered_) return;
    entered_ = false;
    restore_now();
    for (size_t i = 0; i < 5; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    unhook_crashes();
}

void PosixTerminal::write_all(const std::string& bytes) {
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
    pollfd p{in_, POLLIN, 0};
    const int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return "";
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
