// The routine table: binds each routine name to its routine, found as the xBase language does.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <iterator>

namespace {

// Names significant to this many characters.
constexpr size_t kNameSignificant = 10;

const RoutineEntry kRoutines[] = {
    {"COUNTSTR", COUNTSTR},
    {"PARSESTR", PARSESTR},
    {"ADM_SHOW", ADM_SHOW},
    {"ADM_HIDE", ADM_HIDE},
    {"ADM_MOVE", ADM_MOVE},
    {"ADM_LIMIT", ADM_LIMIT},
    {"ADM_BUTTON", ADM_BUTTON},
    {"ADM_ROW", ADM_ROW},
    {"ADM_COLUMN", ADM_COLUMN},
    {"ADM_STATUS", ADM_STATUS},
    {"ADM_ENABLE", ADM_ENABLE},
    {"SCRCOMP", SCRCOMP},
    {"SCRDECOMP", SCRDECOMP},
    {"KIJELZO", KIJELZO},
    {"SET_ATTRI", SET_ATTRI},
};

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Equal in their first kNameSignificant characters, case-insensitive.
bool same_name(const char* entry, const char* name, size_t length) {
    if (length > kNameSignificant) length = kNameSignificant;
    size_t i = 0;
    for (; i < length; ++i) {
        if (entry[i] == '\0' || upper(name[i]) != entry[i]) return false;
    }
    return i == kNameSignificant || entry[i] == '\0';
}

}  // namespace

extern "C" const RoutineEntry* routine_find(const char* name, size_t length) {
    if (!name || length == 0) return nullptr;
    for (const RoutineEntry& e : kRoutines) {
        if (same_name(e.name, name, length)) return &e;
    }
    return nullptr;
}

extern "C" const RoutineEntry* routine_table(size_t* count) {
    if (count) *count = std::size(kRoutines);
    return kRoutines;
}
