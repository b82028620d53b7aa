// SET_ATTRI: recolours a rectangle of the text screen, leaving its characters as they are.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <cstddef>
#include <cstdint>

#include "screen/colour_spec.h"
#include "screen/paint_kernels.h"

namespace {

constexpr size_t kSpecBytes = 9;  // of a colour specification that count

// The on-screen part of the rectangle; false when it is inverted or holds no screen cell.
bool clip_to_screen(int& top, int& left, int& bottom, int& right) {
    if (bottom < top || right < left) return false;  // before the screen is asked
    int rows = 0, cols = 0;
    host_screen_size(&rows, &cols);
    return host_clip_rect(rows, cols, &top, &left, &bottom, &right) != 0;
}

void refuse() {
    host_return_logical(0);
}

}  // namespace

extern "C" void SET_ATTRI(void) {
    const int count = host_param_count();
    if (count < 4) return refuse();
    for (int n = 1; n <= 4; ++n)
        if (!(host_param_type(n) & HOST_NUMERIC)) return refuse();
    int top = host_param_int(1), left = host_param_int(2);
    int bottom = host_param_int(3), right = host_param_int(4);

    // The colour is settled before any memory is taken or the screen is touched.
    xbn::ColourPair pair;
    uint8_t attribute;
    if (count == 5) {
        const int type = host_param_type(5);
        if (type & HOST_NUMERIC) {
            attribute = uint8_t(host_param_int(5) & 0xFF);
        } else if (type & HOST_CHARACTER) {
            // Up to the first NUL or comma (of a list of pairs the first one counts); the copy
            // ends there, as the NUL over the comma would end it.
            char spec[kSpecBytes + 1];
            const char* text = host_param_string(5);
            size_t n = 0;
            if (text)
                for (; n < kSpecBytes && text[n] && text[n] != ','; ++n) spec[n] = text[n];
            spec[n] = '\0';
            attribute = xbn::colour_spec_attribute(spec, &pair);
        } else {
            return refuse();
        }
    } else {
        char inverse[] = "I";
        attribute = xbn::colour_spec_attribute(inverse, &pair);
    }

    if (!clip_to_screen(top, left, bottom, right)) return refuse();
    const size_t size = size_t(bottom - top + 1) * size_t(right - left + 1) * 2;
    auto* cells = static_cast<uint8_t*>(host_alloc(size));
    host_screen_save(top, left, bottom, right, cells);
    xbn::paint_attributes(cells, size, attribute);
    host_screen_restore(top, left, bottom, right, cells);
    host_free(cells);
    host_return_logical(1);
}
