// Number text out: a CalcReal as the calculator shows it.
#pragma once

#include "numbers/real.h"
#include "vornak_chars.h"

enum RealDisplayFormat : int {
    FMT_FIX = 0,
    FMT_SCI = 1,
    FMT_ENG = 2,
    FMT_ALL = 3,
};

// The largest digit count a caller may ask for (SCI 33 for the full text);
// larger counts are taken as this one.
constexpr int FMT_MAX_DIGITS = 33;

// Writes value into buffer (at most size characters, no NUL) and returns the
// length.  base_mode: 0 always decimal, 1 the base form when the current base
// is not 10, 2 the SHOW view.  digits: N of FIX, SCI and ENG.
// significant_digits: L, 1 to 34 (at most 17 in the binary build).
// separators: none, or {radix mark, group separator or NUL, first group size
// digit, further group size digit}; none means flag 28 chooses '.' and ',' and
// grouping (by the flag passed) is in threes.  A text that does not fit ends
// in the ellipsis (code 26).  Never fails.
int real_format(const CalcReal &value, char *buffer, int size, int base_mode, int digits,
                int display_format, bool grouping, int significant_digits,
                const char *separators);

// ---- the screen of the SHOW view -------------------------------------------------
// The SHOW view (base_mode 2) fits a base number to the display's text rows
// and columns, which the display owns and changes.  The formatter reads them
// through these pointers.  The display defines them at its own fields,
// constant-initialised so that they hold before any code runs (a test that
// never starts the engine sizes the display and formats), and the engine's
// registration step binds them again.
struct RealShowScreen {
    const int *rows;  // text rows, 2 and up once the display is sized
    const int *cols;  // text columns, 22 and up once sized
};
namespace real_format_detail { extern RealShowScreen show_screen; }
inline void real_format_bind_screen(const int *rows, const int *cols) { real_format_detail::show_screen = {rows, cols}; }

// ---- the shared formatter, for the number back ends ------------------------------
// The digits of a finite non-zero value: sign, the significant digits
// ('0'-'9', the first non-zero, padded with '0'), and the exponent of the first.
struct RealDigits {
    bool negative;
    char digit[34];
    int exponent;
};
using RealSplitFn = void (*)(const CalcReal &value, RealDigits *out);
// real_format with at most precision (34 or 17) significant digits and the
// back end's digit split.
int real_format_with(const CalcReal &value, int precision, RealSplitFn split, char *buffer,
                     int size, int base_mode, int digits, int display_format, bool grouping,
                     int significant_digits, const char *separators);
// The exponent of a back end's digit text: an optional sign and digits.
int real_format_read_exponent(const char *s);
