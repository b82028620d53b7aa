// The command line's module: its own settings, applied once the options are all read.
#pragma once

#include <cstddef>

#include "script_encoding.h"
#include "shell.h"

namespace xbn::shell {

struct RunSettings {
    int rows = 25, cols = 80;
    size_t script_size = size_t(4) << 20;  // --script-size: the most bytes of one source
    ScriptEncoding encoding = ScriptEncoding::automatic;  // --encoding: the scripts'
};

}  // namespace xbn::shell
