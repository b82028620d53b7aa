// Screen image packing: SCRCOMP packs a cell string into a PackedCellBuffer, SCRDECOMP unpacks it.
// The kernels read and write eight bytes (four cells or cell elements) at a time where they can.
#include "screen/screen_pack.h"

#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace xbn {

namespace {

using Byte = unsigned char;
using Word = uint64_t;  // four cells

constexpr Word kLaneOne = 0x0001000100010001;   // 1 in each 16-bit lane (one cell a lane)
constexpr Word kLaneHigh = 0x8000800080008000;  // the top bit of each lane
constexpr Word kLaneLow = 0x00FF00FF00FF00FF;   // the low byte of each lane
// The character bytes of a loaded word: byte 0 of each cell.
constexpr Word kCharBytes = std::endian::native == std::endian::little ? kLaneLow : ~kLaneLow;
constexpr int kCharShift = std::endian::native == std::endian::little ? 0 : 8;

Word load(const Byte* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
void store(Byte* p, Word w) {
    std::memcpy(p, &w, sizeof w);
}
uint16_t load_cell(const Byte* p) {
    uint16_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// Nonzero when some lane of w is zero.
Word zero_lane(Word w) {
    return (w - kLaneOne) & ~w & kLaneHigh;
}
// Nonzero when some character byte of w is the run marker.
Word marker_char(Word w) {
    return zero_lane(~w & kCharBytes);
}

Byte* put_run(Byte* out, size_t count, const Byte* cell) {
    out[0] = kRunMarker;
    out[1] = Byte(count);
    out[2] = cell[0];
    out[3] = cell[1];
    return out + 4;
}

// A maximal stretch of n >= 1 equal cells: runs of 255, then the rest as a run of 2 or more, or
// as one cell. One cell with the marker as its character goes out as a run of 1, since a cell
// element cannot begin with the marker.
Byte* put_stretch(Byte* out, const Byte* cell, size_t n) {
    for (; n >= kMaxRunCount; n -= kMaxRunCount) out = put_run(out, kMaxRunCount, cell);
    if (n >= 2 || (n == 1 && cell[0] == kRunMarker)) return put_run(out, n, cell);
    if (n == 1) {
        out[0] = cell[0];
        out[1] = cell[1];
        out += 2;
    }
    return out;
}

// count copies of the cell.
Byte* fill_cells(Byte* out, const Byte* cell, size_t count) {
    const Word pattern = Word(load_cell(cell)) * kLaneOne;
    for (; count >= 16; count -= 16, out += 32) {
        store(out, pattern);
        store(out + 8, pattern);
        store(out + 16, pattern);
        store(out + 24, pattern);
    }
    for (; count >= 4; count -= 4, out += 8) store(out, pattern);
    for (; count > 0; --count, out += 2) {
        out[0] = cell[0];
        out[1] = cell[1];
    }
    return out;
}

}  // namespace

size_t packed_cells_bound(const Byte* source, size_t length) {
    const size_t end = length & ~size_t(1);
    // Most images hold no marker cell: look for one first, sixteen bytes at a time. A lane of
    // chars less 1 has its top bit set only when the character is 0xFF (or one before it was).
    Word seen = 0;
    size_t at = 0;
    for (; end - at >= 16; at += 16) {
        const Word low = (~load(source + at) >> kCharShift) & kLaneLow;
        const Word high = (~load(source + at + 8) >> kCharShift) & kLaneLow;
        seen |= (low - kLaneOne) | (high - kLaneOne);
    }
    for (; at < end; at += 2) seen |= source[at] == kRunMarker ? kLaneHigh : 0;
    if (!(seen & kLaneHigh)) return end;
    size_t markers = 0;
    for (at = 0; at < end; at += 2) markers += source[at] == kRunMarker;
    return end + 2 * markers;
}

size_t pack_cells(const Byte* source, Byte* target, size_t length) {
    const size_t end = length & ~size_t(1);
    Byte* out = target;
    size_t at = 0;  // where a stretch of equal cells begins
    while (at < end) {
        // Four cells at once when each is unlike the one after it and none has the marker.
        while (end - at >= 10) {
            const Word cells = load(source + at);
            if (zero_lane(cells ^ load(source + at + 2)) | marker_char(cells)) break;
            store(out, cells);
            out += 8;
            at += 8;
        }
        const uint16_t cell = load_cell(source + at);
        const Word four = Word(cell) * kLaneOne;
        size_t next = at + 2;
        while (end - next >= 32 &&
               ((load(source + next) ^ four) | (load(source + next + 8) ^ four) |
                (load(source + next + 16) ^ four) | (load(source + next + 24) ^ four)) == 0)
            next += 32;
        while (end - next >= 8 && load(source + next) == four) next += 8;
        while (next < end && load_cell(source + next) == cell) next += 2;
        out = put_stretch(out, source + at, (next - at) / 2);
        at = next;
    }
    return size_t(out - target);
}

size_t packed_cells_size(const Byte* packed, size_t length) {
    size_t size = 0, at = 0;
    while (length - at >= 2) {
        // Eight cell elements at once, then four.
        while (length - at >= 16 &&
               !(marker_char(load(packed + at)) | marker_char(load(packed + at + 8)))) {
            size += 16;
            at += 16;
        }
        while (length - at >= 8 && !marker_char(load(packed + at))) {
            size += 8;
            at += 8;
        }
        if (length - at < 2) break;
        if (packed[at] == kRunMarker) {
            if (length - at < 4) break;  // a run element cut off: the tail counts for nothing
            size += 2 * size_t(packed[at + 1]);
            at += 4;
        } else {
            size += 2;
            at += 2;
        }
    }
    return size;
}

size_t unpack_cells(const Byte* packed, Byte* target, size_t length) {
    Byte* out = target;
    size_t at = 0;
    while (length - at >= 2) {
        for (; length - at >= 16; at += 16, out += 16) {
            const Word a = load(packed + at), b = load(packed + at + 8);
            if (marker_char(a) | marker_char(b)) break;
            store(out, a);
            store(out + 8, b);
        }
        for (Word w; length - at >= 8 && !marker_char(w = load(packed + at)); at += 8, out += 8)
            store(out, w);
        if (length - at < 2) break;
        if (packed[at] == kRunMarker) {
            if (length - at < 4) break;
            out = fill_cells(out, packed + at + 2, packed[at + 1]);
            at += 4;
        } else {
            out[0] = packed[at];
            out[1] = packed[at + 1];
            out += 2;
            at += 2;
        }
    }
    return size_t(out - target);
}

}  // namespace xbn

namespace {

// Exactly one parameter, a character value (by reference too).
bool one_character_value() {
    return host_param_count() == 1 && (host_param_type(1) & HOST_CHARACTER);
}

const unsigned char* param_bytes() {
    return reinterpret_cast<const unsigned char*>(host_param_string(1));
}

}  // namespace

extern "C" void SCRCOMP(void) {
    if (!one_character_value()) {
        host_return_logical(0);
        return;
    }
    const unsigned char* cells = param_bytes();
    const size_t length = host_param_string_size(1);
    if (length % 2 != 0) {  // no cell string
        host_return_logical(0);
        return;
    }
    auto* block = static_cast<unsigned char*>(host_alloc(xbn::packed_cells_bound(cells, length)));
    const size_t n = xbn::pack_cells(cells, block, length);
    host_return_bytes(block, n);
    host_free(block);
}

extern "C" void SCRDECOMP(void) {
    const size_t kMostPacked = SIZE_MAX / 128;  // 4 packed bytes give at most 510: no wrap below
    if (!one_character_value() || host_param_string_size(1) > kMostPacked) {
        host_return_logical(0);
        return;
    }
    const unsigned char* packed = param_bytes();
    const size_t length = host_param_string_size(1);
    const size_t size = xbn::packed_cells_size(packed, length);
    auto* block = static_cast<unsigned char*>(host_alloc(size));
    xbn::unpack_cells(packed, block, length);
    host_return_bytes(block, size);
    host_free(block);
}
