// The number format of the user's locale for the localized clipboard: the
// radix mark, then, when the locale groups digits, the group separator and
// the sizes of the first group (beside the radix mark) and of the further
// ones, each "1"-"9".  "." alone: no grouping.
#pragma once

#include <string>

// From the C library's conventions (lconv's decimal_point, thousands_sep
// and grouping).
std::string number_format_from_conventions(const char *decimal_point, const char *thousands_sep,
                                           const char *grouping);
// Of the named locale's LC_NUMERIC ("" the one the environment names); a
// locale that is not installed is the C one, as it is for the C library.
std::string number_format_of_locale(const char *name);
