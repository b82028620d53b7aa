// The encodings scripts are saved in: UTF-8 (with or without a byte-order mark), the Windows
// code page 1250 and the DOS code pages 852 and 437. The runtime's text is in the screen's
// code page, so a script's text is brought into it before it is parsed.
#pragma once

#include <string>
#include <string_view>

namespace xbn::shell {

enum class ScriptEncoding { automatic, utf8, cp1250, cp852, cp437 };

// "auto", "utf-8" (or "utf8"), "cp1250", "cp852", "cp437"; false for any other name.
bool parse_script_encoding(const std::string& name, ScriptEncoding& encoding);

// text in the screen's code page. A byte-order mark says UTF-8 whatever the encoding named,
// and is dropped. automatic: UTF-8 when the text is valid UTF-8 with a byte past 127, else the
// bytes as they stand (the screen's code page). unmapped counts the characters the code page
// has no byte for, each given as '?'.
std::string script_in_codepage(std::string_view text, ScriptEncoding encoding, int codepage,
                               size_t& unmapped);

}  // namespace xbn::shell
