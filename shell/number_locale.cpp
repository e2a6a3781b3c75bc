#include "number_locale.h"

#include <clocale>
#include <locale.h>
#include <string_view>

std::string number_format_from_conventions(const char *decimal_point, const char *thousands_sep,
                                           const char *grouping) {
    std::string format = decimal_point != nullptr && *decimal_point != 0 ? decimal_point : ".";
    if (thousands_sep == nullptr || *thousands_sep == 0 || grouping == nullptr) return format;
    // The first size is that of the group beside the radix mark; a string
    // that ends after it repeats it.  0 or CHAR_MAX first: no grouping.
    const int first = static_cast<unsigned char>(grouping[0]);
    if (first < 1 || first > 9) return format;
    int further = grouping[1] == 0 ? first : static_cast<unsigned char>(grouping[1]);
    // A last group that never repeats has no form of its own here.
    if (further < 1 || further > 9) further = first;
    // The no-break spaces some locales group with read as a space.
    const std::string_view separator = thousands_sep;
    format += separator == "\xC2\xA0" || separator == "\xE2\x80\xAF" ? std::string_view(" ") : separator;
    format += static_cast<char>('0' + first);
    format += static_cast<char>('0' + further);
    return format;
}

std::string number_format_of_locale(const char *name) {
    locale_t locale = newlocale(LC_NUMERIC_MASK, name != nullptr ? name : "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return number_format_from_conventions(".", "", "");
    // localeconv answers for the thread's locale: this one, for a moment.
    locale_t previous = uselocale(locale);
    const lconv *conventions = localeconv();
    std::string format = number_format_from_conventions(conventions->decimal_point, conventions->thousands_sep,
                                                        conventions->grouping);
    uselocale(previous);
    freelocale(locale);
    return format;
}
