// Dates as the runtime shows and reads them: the SET DATE format, SET CENTURY and SET EPOCH,
// and the text ? prints for any value.
#pragma once

#include <string>

#include "shell.h"

namespace xbn::shell {

// The dates module's state: the format DTOC writes and CTOD reads (SET DATE), whether years
// have four digits (SET CENTURY), and the first year a two-digit year stands for (SET EPOCH).
struct DateSettings {
    std::string format = "mm/dd/yy";
    int epoch = 1900;
};

// A date in the session's format; an empty date as the format with blanks for its digits.
std::string date_text(const std::string& format, int32_t date);
inline std::string date_text(const Session& s, int32_t date) {
    return date_text(s.dates->format, date);
}

// A value as ? prints it: a number in its width and decimals (STR's form), a date in the
// session's format, anything else as value_text gives it.
std::string printed_text(const Session& s, const Value& v);

// SET(4 [, format]) and SET(5 [, year]): the date format and the epoch, the value before.
Value date_setting(Session& s, Args& a, int which);

}  // namespace xbn::shell
