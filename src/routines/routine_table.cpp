// The routine table: binds each routine name to its routine, found as the xBase language does.
#include <xbnative/routines.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "text/ascii.h"

namespace {

// Names significant to this many characters.
constexpr size_t kNameSignificant = 10;

#define XBN_ROUTINE_ENTRY(name) {#name, name},
const RoutineEntry kRoutines[] = {XBN_ROUTINES(XBN_ROUTINE_ENTRY)};
#undef XBN_ROUTINE_ENTRY

// Each entry's name length, so that a name of another length is passed over at once.
#define XBN_ROUTINE_LENGTH(name) sizeof #name - 1,
constexpr size_t kLengths[] = {XBN_ROUTINES(XBN_ROUTINE_LENGTH)};
#undef XBN_ROUTINE_LENGTH

// Eight bytes of a name with a-z as A-Z, every other byte as it is: a byte is a lower-case
// letter when its low seven bits are 'a' or more and not above 'z' and its high bit is clear.
uint64_t upper8(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x80 * kOnes;
    const uint64_t low = x & ~kHigh;
    const uint64_t from_a = low + (0x80 - 'a') * kOnes;      // high bit: 'a' or more
    const uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;  // high bit: above 'z'
    const uint64_t lower = (from_a & ~past_z & ~x) & kHigh;
    return x ^ (lower >> 2);  // 0x20 off each lower-case letter
}

// The name, of length significant characters at most, is the entry's, case-insensitive.
bool same_name(const char* entry, const char* name, size_t length) {
    size_t i = 0;
    if (length >= 8) {
        uint64_t a, b;
        std::memcpy(&a, name, 8);
        std::memcpy(&b, entry, 8);
        if (upper8(a) != b) return false;
        i = 8;
    }
    for (; i < length; ++i)
        if (xbn::ascii_upper(name[i]) != entry[i]) return false;
    return true;
}

}  // namespace

extern "C" const RoutineEntry* routine_find(const char* name, size_t length) {
    if (!name || length == 0) return nullptr;
    // A name longer than the significant characters counts as its first ten: it matches an
    // entry of exactly that many.
    const size_t significant = length < kNameSignificant ? length : kNameSignificant;
    const char first = xbn::ascii_upper(name[0]);
    for (size_t e = 0; e < std::size(kRoutines); ++e) {
        if (kLengths[e] == significant && kRoutines[e].name[0] == first &&
            same_name(kRoutines[e].name, name, significant))
            return &kRoutines[e];
    }
    return nullptr;
}

extern "C" const RoutineEntry* routine_table(size_t* count) {
    if (count) *count = std::size(kRoutines);
    return kRoutines;
}
