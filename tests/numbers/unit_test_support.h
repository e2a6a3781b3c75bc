// Shared pieces of the unit tests: texts in the calculator character set,
// the escaped texts of the reference tables, and a small variable store
// behind unit_var_finder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "numbers/unit_table.h"
#include "memory/variables.h"
#include "ref_table.h"

// A test text with '^' for the power sign (byte 30); the other calculator
// characters are written as escapes ("\x13" the degree sign).
inline std::string U(const std::string &t) {
    std::string s = t;
    for (char &c : s)
        if (c == '^') c = static_cast<char>(CHAR_POWER);
    return s;
}

// A field of the reference tables: \xNN escapes, "-" for the empty text.
inline std::string unit_unescape(const std::string &field) {
    if (field == "-") return "";
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(field.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The rows of tests/data/unit_conversions.txt: angle mode, target and
// source texts, the number, and the expected text (a number, or E<code>).
struct UnitConversionRow {
    std::string mode, target, source, trace;
    CalcReal number;
    std::string expected;
    bool is_error() const { return expected[0] == 'E'; }
    int error() const { return std::atoi(expected.c_str() + 1); }
};

inline std::vector<UnitConversionRow> unit_conversion_rows() {
    std::vector<UnitConversionRow> rows;
    for (const RefRow &row : ref_table_read("unit_conversions.txt")) {
        if (row.fields.size() != 4) return {};
        rows.push_back({row.name, unit_unescape(row.fields[0]), unit_unescape(row.fields[1]),
                        row.name + " " + row.fields[0] + " <- " + row.fields[2] + " " + row.fields[1],
                        real_from_string(row.fields[2].c_str()), row.fields[3]});
    }
    return rows;
}

// |got - want| <= 1E-12 * max(1, |want|): the references have 15 digits,
// and temperatures near 0 come out of a subtraction.
inline bool unit_reference_close(const CalcReal &got, const std::string &expected) {
    const CalcReal want = real_from_string(expected.c_str());
    CalcReal scale = real_abs(want);
    if (real_lt(scale, real_from_int(1))) scale = real_from_int(1);
    return real_le(real_abs(real_sub(got, want)), real_mul(real_from_string("1E-12"), scale));
}

// Variables that act as units, for the tests: name, kind, number, text.
struct FakeUnitVar {
    std::string name;
    UnitVarKind kind;
    CalcReal number;
    std::string text;
};

inline std::vector<FakeUnitVar> &fake_unit_vars() {
    static std::vector<FakeUnitVar> vars;
    return vars;
}

inline bool fake_unit_var_finder(const char *name, int length, UnitVarRef *out) {
    for (const FakeUnitVar &v : fake_unit_vars()) {
        if (v.name != std::string(name, static_cast<size_t>(length))) continue;
        out->kind = v.kind;
        out->number = v.number;
        out->text = v.text.data();
        out->text_length = static_cast<int32_t>(v.text.size());
        return true;
    }
    return false;
}

// Installs the fake store (empty) for one test and removes it afterwards.
struct FakeUnitVarScope {
    FakeUnitVarScope() {
        fake_unit_vars().clear();
        unit_var_finder = fake_unit_var_finder;
    }
    ~FakeUnitVarScope() {
        fake_unit_vars().clear();
        unit_var_finder = var_unit_finder;
    }
    void add_real(const std::string &name, const CalcReal &v) {
        fake_unit_vars().push_back({name, UNIT_VAR_REAL, v, ""});
    }
    void add_unit(const std::string &name, const CalcReal &v, const std::string &text) {
        fake_unit_vars().push_back({name, UNIT_VAR_UNIT, v, U(text)});
    }
    // a string, matrix or other kind: present but not a unit
    void add_other(const std::string &name) {
        fake_unit_vars().push_back({name, UNIT_VAR_NONE, real_from_int(0), ""});
    }
};
