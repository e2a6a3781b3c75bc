#pragma once

#include <string>

// The short version as the project gives it: the major and minor numbers
// run together, ".", the patch number (0.1.0 gives "01.0", shown "0.1").
#ifndef VORNAK_SHORT_VERSION
#define VORNAK_SHORT_VERSION "01.0"
#endif

// The version text shown in About and read by IDENT: the short version
// reshaped (below), computed once.
const char *shell_version_text();

// "137.0.2" gives "1.37b": a third number n (1..26) becomes the letter n of
// the alphabet and is cut off, with it a trailing ".0"; then a "." goes in
// after the first character.  "41.1" gives "4.1.1".
std::string shell_version_reshape(const std::string &short_version);
