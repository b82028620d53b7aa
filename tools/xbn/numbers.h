// Numbers as the runtime shows them: rounding, STR's text, and the width and decimals that
// operations give their results.
#pragma once

#include <string>

#include "shell.h"

namespace xbn::shell {

// The numbers module's state: the decimals of results of / ^ % and MOD (SET DECIMALS).
struct NumberSettings {
    int decimals = 2;
};

// The decimal digits of round(|x| * 10^decimals), without leading zeros ("0" for none), as the
// runtime rounds a number for its text: half away from zero on the number's exact digits, a
// value less than 0.8 of a unit in the 16th digit below the half counting as the half, so
// that a binary fraction just below a half (1.005 is 1.00499999...) still rounds up. Digits
// past the 16th significant one come out as zeros. decimals may be negative (tens,
// hundreds); the caller keeps |decimals| within a few hundred.
std::string rounded_digits(double x, int decimals);

// |x| rounded to decimals (0 or more) places in fixed point: "0.50", "12". negative says
// whether the rounded number is below zero (no "-0").
std::string fixed_text(double x, int decimals, bool& negative);

// x rounded to decimals places as ROUND does.
double round_to(double x, int decimals);

// STR(x, length, decimals): right-aligned in length; stars when it does not fit.
std::string str_fixed(double x, int length, int decimals);

// The digits of an exact whole number (Value::exact), with its sign.
std::string exact_text(const Value& v);

// STR(v): the value's own width and decimals, wider where the number needs more.
std::string str_default(const Value& v);

// A decimals argument, truncated, within what a number keeps; NaN counts as 0.
int decimals_arg(const Args& a, size_t i);

// The most decimals a number keeps, and the longest STR or picture.
constexpr int kMostDecimals = 400;
constexpr int kLongestNumberText = 1 << 16;

}  // namespace xbn::shell
