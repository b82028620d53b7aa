// The terminal input decoder on any bytes. The events do not depend on how the bytes were cut
// into reads, mouse cells stay within what a report can say, and nothing is held without end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "terminal.h"

namespace {

using Events = std::vector<std::tuple<int, int, int, int, int>>;

void drain(xbn::InputDecoder& d, Events& out) {
    xbn::TerminalEvent ev;
    while (d.next(ev)) {
        if (ev.row < 0 || ev.col < 0 || ev.row > 65534 || ev.col > 65534) std::abort();
        if (ev.buttons < 0 || ev.buttons > 7) std::abort();
        out.emplace_back(int(ev.kind), ev.key, ev.row, ev.col, ev.buttons);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned cut = data[0] % 7 + 1;  // bytes a read brings in the second run
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    xbn::InputDecoder whole, pieces;
    Events a, b;
    whole.feed(bytes, n);
    drain(whole, a);
    for (size_t at = 0; at < n; at += cut) {
        pieces.feed(bytes + at, std::min<size_t>(cut, n - at));
        drain(pieces, b);
    }
    if (a != b) std::abort();
    // What is left waiting is at most one short sequence: a flush ends it.
    xbn::TerminalEvent ev;
    whole.flush(ev);
    if (whole.waiting() || whole.next(ev)) std::abort();
    return 0;
}
