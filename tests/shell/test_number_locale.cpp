// The localized clipboard's number format from the locale's conventions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "number_locale.h"

TEST(NumberLocale, FormatFromConventions) {
    const char no_repeat[] = {3, CHAR_MAX, 0};
    const char too_wide[] = {12, 0};
    struct { const char *point, *separator, *grouping, *format; } cases[] = {
        {".", "", "", "."},                       // the C locale: no grouping
        {".", ",", "\3\3", ".,33"},
        {",", ".", "\3\3", ",.33"},
        {".", ",", "\3", ".,33"},                 // a last size repeats
        {".", ",", "\3\2", ".,32"},               // the first group differs
        {".", "'", "\3\3", ".'33"},
        {",", "\xC2\xA0", "\3\3", ", 33"},        // no-break spaces read as spaces
        {",", "\xE2\x80\xAF", "\3\3", ", 33"},
        {".", ",", "", "."},                      // a separator without sizes
        {".", "", "\3\3", "."},                   // sizes without a separator
        {".", ",", "\x7f", "."},                  // CHAR_MAX first: no grouping
        {".", ",", no_repeat, ".,33"},            // grouped once only: as if repeated
        {".", ",", too_wide, "."},
        {"", "", "", "."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(number_format_from_conventions(c.point, c.separator, c.grouping), c.format)
            << c.point << " " << c.separator;
    EXPECT_EQ(number_format_from_conventions(nullptr, nullptr, nullptr), ".");
}

TEST(NumberLocale, CLocalesDoNotGroup) {
    for (const char *name : {"C", "POSIX", "C.UTF-8", "no_SUCH.locale"})
        EXPECT_EQ(number_format_of_locale(name), ".") << name;
    // The environment's locale, whatever the process set for itself.
    const char *saved = std::getenv("LC_ALL");
    const std::string kept = saved != nullptr ? saved : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(number_format_of_locale(""), ".");
    if (saved != nullptr) setenv("LC_ALL", kept.c_str(), 1);
    else unsetenv("LC_ALL");
}
