// The till (examples/pos.prg) on the reference host for round after round of a scripted sale:
// after every round the allocator's books and the record of what COM2 sent must be as they
// were. make test runs a short loop; make soak runs it long and reports the resident size and
// the C library's heap in use, which are measured, not held to a figure: the C library's caches
// of freed blocks may move by a few bytes with no leak behind it.
//   xbn-soak [--rounds N] [--seconds S]
#include <xbnative/sim.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli.h"
#include "ext_display.h"
#include "shell.h"
#include "uart_bus.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define XBN_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define XBN_SOAK_SANITIZED 1
#endif
#endif

namespace {

using xbn::Arg;
using xbn::Value;
using xbn::shell::Session;

// The till's keys (INKEY codes).
constexpr int kUp = 5, kDown = 24, kHome = 1, kEnter = 13, kEsc = 27, kF1 = 28;

// One sale that leaves the basket as it found it: two units of Butter (a key and a click on
// its row), a refused close, both units taken back and one more refused, the help opened and
// closed, the bar moved home. Each entry is a key, or a click (negative: -row).
const std::vector<int> kRound = {kDown, kDown, kEnter, -6,  kEsc,  'n', '-',
                                 '-',   '-',   kF1,    ' ', kDown, kUp, kHome};
constexpr int kListColumn = 10;  // where the clicks fall on the item list

// Bytes in use on the heap, where the C library tells; 0 elsewhere and under the sanitizers,
// whose allocators keep books of their own.
size_t heap_in_use() {
#if defined(__GLIBC__) && !defined(XBN_SOAK_SANITIZED)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Books {
    size_t live_blocks, live_bytes, peak_bytes, sent, heap;
    // The heap is reported, not compared (see the top of the file).
    bool operator==(const Books& o) const {
        return live_blocks == o.live_blocks && live_bytes == o.live_bytes &&
               peak_bytes == o.peak_bytes && sent == o.sent;
    }
    std::string text() const {
        return "live blocks " + std::to_string(live_blocks) + ", live bytes " +
               std::to_string(live_bytes) + ", peak bytes " + std::to_string(peak_bytes) +
               ", COM2 record " + std::to_string(sent) + " bytes, heap in use " +
               std::to_string(heap);
    }
};

struct Soak {
    Soak(Session& session, long n, std::chrono::steady_clock::time_point end)
        : s(session), rounds(n), until(end) {}
    Session& s;
    long rounds;  // 0: until the time is up
    std::chrono::steady_clock::time_point until;
    long done = 0, events = 0;
    long full_at = 0, rss_full = 0;  // the round the record of COM2 filled up, and then
    size_t heap_full = 0;            // the heap in use then
    bool closing = false;
    std::string fault;
    Books last{};

    Books books() const {
        const auto& m = s.host.memory();
        return {m.live_blocks(), m.live_bytes(), m.peak_bytes(),
                s.display->bus ? s.display->bus->uart(2).sent_size() : 0, heap_in_use()};
    }

    // Called by INKEY once the keys of a round are used up: the books are compared, then the
    // next round is queued (or the close, when the loop is over or a fault was found).
    int next(int) {
        if (closing) return kEsc;  // the basket is empty: Esc closes the till
        if (done > 0) check();
        const bool over =
            !fault.empty() || (rounds ? done >= rounds : std::chrono::steady_clock::now() >= until);
        if (over) {
            closing = true;
            return 0;
        }
        ++done;
        for (const int key : kRound) {
            ++events;
            if (key >= 0) {
                s.keyboard.push_back({key, nullptr});
                continue;
            }
            std::vector<Arg> args{Arg{Value::numeric(-key)}, Arg{Value::numeric(kListColumn)}};
            (*xbn::shell::find_builtin("SIM_CLICK"))(s, args);
        }
        return 0;
    }

    // The allocator's books are the same after every round. The record of COM2 grows until it
    // holds the last UART_SENT_KEPT bytes, and with it the value SIM_SENT gives the till; from
    // the round after it is full, the books and the record may not change at all.
    void check() {
        const Books now = books();
        if (now.sent > UART_SENT_KEPT)
            fault = "the record of COM2 holds " + std::to_string(now.sent) + " bytes, more than " +
                    std::to_string(UART_SENT_KEPT);
        else if (now.live_blocks || now.live_bytes)
            fault = "blocks left live after round " + std::to_string(done) + ": " + now.text();
        else if (done >= 2 && now.peak_bytes != last.peak_bytes)
            fault = "round " + std::to_string(done) + " changed the allocator's peak: before " +
                    last.text() + "; after " + now.text();
        else if (last.sent == UART_SENT_KEPT && !(now == last))
            fault = "round " + std::to_string(done) + " changed the books: before " + last.text() +
                    "; after " + now.text();
        if (now.sent == UART_SENT_KEPT && last.sent < UART_SENT_KEPT) {
            full_at = done;
            rss_full = resident_kb();
            heap_full = now.heap;
        }
        last = now;
    }
};

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
    long rounds = 0, seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "usage: xbn-soak [--rounds N] [--seconds S]\n");
            return 2;
        }
    }
    if (rounds <= 0 && seconds <= 0) rounds = 300;
    const std::string till = read_text(XBN_SOURCE_DIR "/examples/pos.prg");
    if (till.empty()) {
        std::fprintf(stderr, "xbn-soak: cannot read examples/pos.prg\n");
        return 1;
    }

    Session s;
    FILE* sink = std::tmpfile();
    s.out = sink ? sink : stdout;
    s.host.resize(s.settings->rows, s.settings->cols);
    std::string error;
    xbn::shell::run_start_hooks(s, error);
    if (!error.empty()) {
        std::fprintf(stderr, "xbn-soak: %s\n", error.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    Soak soak{s, rounds, start + std::chrono::seconds(seconds)};
    s.key_source = [&soak](int timeout_ms) { return soak.next(timeout_ms); };
    const int code = xbn::shell::run_sources(s, {{"pos.prg", till, 1}});
    xbn::shell::run_finish_hooks(s);
    if (sink) std::fclose(sink);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (code != 0) {
        std::fprintf(stderr, "xbn-soak: the till ended with exit %d after %ld rounds\n", code,
                     soak.done);
        return 1;
    }
    if (!soak.fault.empty()) {
        std::fprintf(stderr, "xbn-soak: %s\n", soak.fault.c_str());
        return 1;
    }
    std::printf(
        "xbn-soak: %ld rounds, %ld keys and clicks in %.1f s; resident %ld KB when the "
        "record of COM2 was full (round %ld), %ld KB at the end; heap in use %zu bytes then; "
        "%s\n",
        soak.done, soak.events, took, soak.rss_full, soak.full_at, resident_kb(), soak.heap_full,
        soak.last.text().c_str());
    if (soak.full_at == 0) {
        std::fprintf(stderr, "xbn-soak: the record of COM2 never filled up: run more rounds\n");
        return 1;
    }
    return 0;
}
