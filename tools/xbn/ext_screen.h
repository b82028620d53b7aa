// The screen's module: what terminal mode reads of it.
#pragma once

#include "shell.h"

namespace xbn::shell {

// SETCURSOR's shape: 0 none (the cursor hidden), 1 normal, 2 insert, 3 and 4 the special
// ones; a terminal shows any but 0 as its own cursor.
struct CursorSetting {
    int shape = 1;
};

}  // namespace xbn::shell
