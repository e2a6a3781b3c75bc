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
