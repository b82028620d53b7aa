// The routine table: binds each routine name to its routine, found as the xBase language does.
#include <xbnative/routines.h>

#include <iterator>

#include "text/ascii.h"

namespace {

// Names significant to this many characters.
constexpr size_t kNameSignificant = 10;

#define XBN_ROUTINE_ENTRY(name) {#name, name},
const RoutineEntry kRoutines[] = {XBN_ROUTINES(XBN_ROUTINE_ENTRY)};
#undef XBN_ROUTINE_ENTRY

// Equal in their first kNameSignificant characters, case-insensitive.
bool same_name(const char* entry, const char* name, size_t length) {
    if (length > kNameSignificant) length = kNameSignificant;
    size_t i = 0;
    for (; i < length; ++i) {
        if (entry[i] == '\0' || xbn::ascii_upper(name[i]) != entry[i]) return false;
    }
    return i == kNameSignificant || entry[i] == '\0';
}

}  // namespace

extern "C" const RoutineEntry* routine_find(const char* name, size_t length) {
    if (!name || length == 0) return nullptr;
    const char first = xbn::ascii_upper(name[0]);
    for (const RoutineEntry& e : kRoutines) {
        if (e.name[0] == first && same_name(e.name, name, length)) return &e;
    }
    return nullptr;
}

extern "C" const RoutineEntry* routine_table(size_t* count) {
    if (count) *count = std::size(kRoutines);
    return kRoutines;
}
