// The only includer of the decimal library's headers.
//
// The library's function signatures change with three configuration macros,
// and bid_functions.h does not pull in bid_conf.h itself.  A header set up for
// one variant links silently against an archive of another and then crashes,
// so the macros live here and nowhere else; CMakeLists.txt links the archive
// of the same variant (VORNAK_BID_VARIANT, "011": results returned by value,
// global rounding mode and global status flags).
#pragma once

#define DECIMAL_CALL_BY_REFERENCE 0
#define DECIMAL_GLOBAL_ROUNDING 1
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS 1

#include <bid_conf.h>
#include <bid_functions.h>

#include <cstring>
#include <string>

// The library's text conversion takes a non-const char*; this copies the
// text first.  Texts of any length are taken whole (a number text may carry
// many leading zeros before its exponent), on the heap only when long.
inline BID_UINT128 bid_from_text(const char *text) {
    char buf[128];
    size_t n = std::strlen(text);
    if (n < sizeof buf) {
        std::memcpy(buf, text, n + 1);
        return bid128_from_string(buf);
    }
    std::string copy(text, n);
    return bid128_from_string(copy.data());
}
