// Whole files for tests: read and write a file's bytes, and the paths of the
// golden session's files for this build.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string test_read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void test_write_file(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// "decimal" or "binary": the build's name in test file names.
inline const char *test_build_name() {
#if VORNAK_BINARY
    return "binary";
#else
    return "decimal";
#endif
}

// tests/data/golden/session_<build>.<extension>: "state" or "raw".
inline std::string golden_session_file(const char *extension) {
    return std::string(VORNAK_TEST_DATA) + "/golden/session_" + test_build_name() + "." + extension;
}
