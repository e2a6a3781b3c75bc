// Shared pieces of the unit tests: texts in the calculator character set,
// the escaped texts of the reference tables, and a small variable store
// behind unit_var_finder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "numbers/unit_table.h"

// A test text with '^' for the power sign (byte 30); the other calculator
// characters are written as escapes ("\x13" the degree sign).
inline std::string U(const std::string &t) {
    std::string s = t;
    for (char &c : s)
        if (c == '^') c = static_cast<char>(UNIT_CHAR_POWER);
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
        unit_var_finder = nullptr;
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
