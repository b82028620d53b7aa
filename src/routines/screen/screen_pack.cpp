// Screen image packing: SCRCOMP packs a cell string into a PackedCellBuffer, SCRDECOMP unpacks it.
// The kernels read and write eight bytes (four cells or cell elements) at a time where they can.
#include "screen/screen_pack.h"

#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(XBN_PORTABLE_KERNELS)
#include <emmintrin.h>
#endif

namespace xbn {

namespace {

using Byte = unsigned char;
using Word = uint64_t;  // four cells

constexpr unsigned kBlock = 16;  // cells pack_cells marks at once
constexpr size_t kBlockBytes = 2 * kBlock;
constexpr uint32_t kAllCells = (1u << kBlock) - 1;  // a mask of all the cells of a block
constexpr unsigned kRunBlock = 32;                  // cells it compares with a run's cell at once
constexpr Word kLaneOne = 0x0001000100010001;       // 1 in each 16-bit lane (one cell a lane)
constexpr Word kLaneHigh = 0x8000800080008000;      // the top bit of each lane
constexpr Word kLaneLow = 0x00FF00FF00FF00FF;       // the low byte of each lane
constexpr unsigned kWindow = 32;                    // packed bytes the size count marks at once
constexpr uint32_t kEvenBytes = 0x55555555;         // the even bytes of a window
constexpr size_t kRunBytes = 4;                     // bytes of a run element
// The character bytes of a loaded word: byte 0 of each cell.
constexpr Word kCharBytes = std::endian::native == std::endian::little ? kLaneLow : ~kLaneLow;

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

// The block tests. A mask has bit i for cell i of the cells tested. SSE2 where there is one;
// XBN_PORTABLE_KERNELS builds the portable path instead, to test it on such a machine.
#if defined(__SSE2__) && !defined(XBN_PORTABLE_KERNELS)
using Lanes = __m128i;  // eight cells
Lanes load_lanes(const Byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const Lanes*>(p));
}
Lanes equal_cells(Lanes a, Lanes b) {
    return _mm_cmpeq_epi16(a, b);
}
// Each cell whose character is the marker as a lane of ones: with the attribute byte set, the
// lane is all ones just when the character byte is.
Lanes marker_lanes(Lanes v) {
    return equal_cells(_mm_or_si128(v, _mm_set1_epi16(int16_t(0xFF00))), _mm_set1_epi16(-1));
}
// One bit a lane for sixteen lanes of ones or zeros.
uint32_t cell_bits(Lanes low, Lanes high) {
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}
// The kBlock cells at p that equal the cell after them (reads one cell more).
uint32_t same_as_next(const Byte* p) {
    return cell_bits(equal_cells(load_lanes(p), load_lanes(p + 2)),
                     equal_cells(load_lanes(p + 16), load_lanes(p + 18)));
}
// The kBlock cells at p whose character is the marker.
uint32_t marker_chars(const Byte* p) {
    return cell_bits(marker_lanes(load_lanes(p)), marker_lanes(load_lanes(p + 16)));
}
// Whether all the kRunBlock cells at p are the cell.
bool same_block(const Byte* p, uint16_t cell) {
    const Lanes c = _mm_set1_epi16(int16_t(cell));
    const Lanes low =
        _mm_and_si128(equal_cells(load_lanes(p), c), equal_cells(load_lanes(p + 16), c));
    const Lanes high =
        _mm_and_si128(equal_cells(load_lanes(p + 32), c), equal_cells(load_lanes(p + 48), c));
    return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
}
// Whether any cell of the whole blocks in the bytes at p has the marker as its character:
// a byte of the running maximum is 0xFF once any byte in its place was.
// Two blocks a step into four maxima, so the steps do not wait on each other.
bool marker_in_blocks(const Byte* p, size_t bytes) {
    Lanes low = _mm_setzero_si128(), high = low, low2 = low, high2 = low;
    size_t at = 0;
    for (; bytes - at >= 2 * kBlockBytes; at += 2 * kBlockBytes) {
        low = _mm_max_epu8(low, load_lanes(p + at));
        high = _mm_max_epu8(high, load_lanes(p + at + 16));
        low2 = _mm_max_epu8(low2, load_lanes(p + at + 32));
        high2 = _mm_max_epu8(high2, load_lanes(p + at + 48));
    }
    if (at < bytes) {
        low = _mm_max_epu8(low, load_lanes(p + at));
        high = _mm_max_epu8(high, load_lanes(p + at + 16));
    }
    low = _mm_max_epu8(low, low2);
    high = _mm_max_epu8(high, high2);
    return cell_bits(marker_lanes(low), marker_lanes(high)) != 0;
}
// The run markers among the element starts of the kWindow bytes at p: bit j for byte j, even
// j only (every element is 2 or 4 bytes, so elements begin at even offsets).
uint32_t even_markers(const Byte* p) {
    const Lanes ff = _mm_set1_epi8(char(kRunMarker));
    const uint32_t low = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load_lanes(p), ff)));
    const uint32_t high = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load_lanes(p + 16), ff)));
    return (low | high << 16) & kEvenBytes;
}
void copy_block(Byte* out, const Byte* p) {
    _mm_storeu_si128(reinterpret_cast<Lanes*>(out), load_lanes(p));
    _mm_storeu_si128(reinterpret_cast<Lanes*>(out + 16), load_lanes(p + 16));
}
#else
uint32_t same_as_next(const Byte* p) {
    uint32_t m = 0;
    for (unsigned i = 0; i < kBlock; ++i)
        m |= uint32_t(load_cell(p + 2 * i) == load_cell(p + 2 * i + 2)) << i;
    return m;
}
uint32_t marker_chars(const Byte* p) {
    uint32_t m = 0;
    for (unsigned i = 0; i < kBlock; ++i) m |= uint32_t(p[2 * i] == kRunMarker) << i;
    return m;
}
bool same_block(const Byte* p, uint16_t cell) {
    bool same = true;
    for (unsigned i = 0; i < 2 * kRunBlock; i += 2) same &= load_cell(p + i) == cell;
    return same;
}
bool marker_in_blocks(const Byte* p, size_t bytes) {
    Word seen = 0;
    for (size_t at = 0; at < bytes; at += 8) seen |= marker_char(load(p + at));
    return seen != 0;
}
uint32_t even_markers(const Byte* p) {
    uint32_t m = 0;
    for (unsigned j = 0; j < kWindow; j += 2) m |= uint32_t(p[j] == kRunMarker) << j;
    return m;
}
void copy_block(Byte* out, const Byte* p) {
    std::memcpy(out, p, kBlockBytes);
}
#endif

Byte* put_run(Byte* out, size_t count, const Byte* cell) {
    const Byte element[4] = {kRunMarker, Byte(count), cell[0], cell[1]};
    std::memcpy(out, element, sizeof element);
    return out + sizeof element;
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
    // Most images hold no marker cell: look for one first, a block at a time.
    size_t at = end / kBlockBytes * kBlockBytes;
    bool seen = marker_in_blocks(source, at);
    for (; at < end; at += 2) seen |= source[at] == kRunMarker;
    if (!seen) return end;
    size_t markers = 0;
    for (at = 0; at < end; at += 2) markers += source[at] == kRunMarker;
    return end + 2 * markers;
}

size_t pack_cells(const Byte* source, Byte* target, size_t length) {
    const size_t end = length & ~size_t(1);
    Byte* out = target;
    size_t at = 0;  // where the stretch of equal cells being written begins
    // Block by block, from masks of the cells equal to the next and those with the marker: the
    // walk within a block works on the masks alone, so no load waits on where a stretch ends.
    // A plain stretch goes out as a whole block stored at out, which then moves on by the plain
    // cells: out is never more than 2 bytes a marker cell ahead of at, and at + kBlockBytes is
    // inside the image, so the store stays inside the bound.
    bool in_run = false;
    // Room for a two-block step of a run (the 2 * kBlock cells after the first, read against its
    // cell) that leaves the two blocks the loop needs.
    constexpr size_t kSkipRoom = 2 * kBlockBytes + 2 + 2 * kBlockBytes;
    for (size_t block = 0; end - block >= 2 * kBlockBytes; block += kBlockBytes) {
        if (in_run) {  // the run goes on: two blocks at a step while they are all its cell
            const uint16_t cell = load_cell(source + at);
            while (end - block >= kSkipRoom && same_block(source + block + 2, cell))
                block += 2 * kBlockBytes;
        }
        const uint32_t same = same_as_next(source + block);
        if (in_run && same == kAllCells) continue;  // the run goes on through the block
        const uint32_t starts = same | marker_chars(source + block);
        if (!in_run && at == block && starts == 0) {  // the block is plain cells
            copy_block(out, source + at);
            out += kBlockBytes;
            at += kBlockBytes;
            continue;
        }
        // Each step: the plain cells up to the first that begins a run (none after a run or at
        // a run going on), then that run while each cell equals the next.
        unsigned i = in_run ? 0 : unsigned(at - block) / 2;
        for (;;) {
            if (!in_run) {
                const unsigned plain =
                    std::min(unsigned(std::countr_zero(starts >> i)), kBlock - i);
                copy_block(out, source + at);
                out += 2 * plain;
                at += 2 * plain;
                i += plain;
                if (i >= kBlock) break;
            }
            const unsigned last = unsigned(std::countr_one(same >> i)) + i;
            in_run = last >= kBlock;
            if (in_run) break;
            const size_t next = block + 2 * last + 2;
            const size_t n = (next - at) / 2;  // 2 or more, or a marker cell alone
            out =
                n <= kMaxRunCount ? put_run(out, n, source + at) : put_stretch(out, source + at, n);
            at = next;
            i = last + 1;
        }
    }
    // The last few blocks, a stretch at a time.
    while (at < end) {
        const uint16_t cell = load_cell(source + at);
        size_t next = at + 2;
        while (end - next >= 2 * kRunBlock && same_block(source + next, cell))
            next += 2 * kRunBlock;
        while (next < end && load_cell(source + next) == cell) next += 2;
        out = put_stretch(out, source + at, (next - at) / 2);
        at = next;
    }
    return size_t(out - target);
}

size_t packed_cells_size(const Byte* packed, size_t length) {
    size_t size = 0, at = 0;
    // A window at a time: its bytes count as they are, but for each run element, which counts
    // its cells instead of its 4 bytes. A run element may end past the window; the next window
    // begins after it. One cut off by the end stops the count before it.
    while (length - at >= kWindow) {
        size_t next = at + kWindow, run_bytes = 0, run_cells = 0;
        for (uint32_t m = even_markers(packed + at); m != 0;) {
            const unsigned j = unsigned(std::countr_zero(m));
            const size_t run = at + j;
            if (length - run < kRunBytes) {  // the walk below stops at it
                next = run;
                break;
            }
            run_bytes += kRunBytes;
            run_cells += 2 * size_t(packed[run + 1]);
            next = std::max(next, run + kRunBytes);
            m &= ~(5u << j);  // the run's marker and its character byte, which starts nothing
        }
        size += next - at - run_bytes + run_cells;
        at = next;
    }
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
