// Reference tables under tests/data (made by tools/gen_angle_complex_tables.py)
// and the closeness test used against them.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numbers/real.h"

// One row: the name, then number texts.
struct RefRow {
    std::string name;
    std::vector<std::string> fields;
};

// Rows of a table file; lines starting with '#' are comments.  An empty
// result means the file could not be read.
inline std::vector<RefRow> ref_table_read(const char *file) {
    std::vector<RefRow> rows;
    std::string path = std::string(VORNAK_TEST_DATA) + "/" + file;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return rows;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#' || line[0] == '\n') continue;
        RefRow row;
        for (char *tok = std::strtok(line, " \n"); tok; tok = std::strtok(nullptr, " \n")) {
            if (row.name.empty()) row.name = tok;
            else row.fields.push_back(tok);
        }
        rows.push_back(row);
    }
    std::fclose(f);
    return rows;
}

// A relative tolerance a few units in the last place of the build's numbers.
inline CalcReal ref_tolerance() {
#if VORNAK_BINARY
    return real_from_string("4E-15");
#else
    return real_from_string("1E-31");
#endif
}

// |got - want| <= tol * |want|; a zero reference wants an exact zero.
inline bool ref_close(const CalcReal &got, const CalcReal &want, const CalcReal &tol) {
    CalcReal err = real_abs(real_sub(got, want));
    return real_le(err, real_mul(tol, real_abs(want)));
}

// Text of a number for failure messages (the double is enough to see it).
inline std::string ref_text(const CalcReal &x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", real_to_double(x));
    return buf;
}

// Relative error as a double, for failure messages.
inline double ref_rel_err(const CalcReal &got, const CalcReal &want) {
    return real_to_double(real_div(real_abs(real_sub(got, want)), real_abs(want)));
}
