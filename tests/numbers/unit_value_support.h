// Unit values for the tests, written as text: "3 m^2" is 3 with the unit
// m^2, "3" the real 3 ('^' is the power sign, escapes as in U()).
#pragma once

#include <cstdio>
#include <string>

#include "numbers/value.h"
#include "unit_test_support.h"

// A new real or unit value from "number[ unit]".
inline Value *uv(const std::string &written) {
    const size_t space = written.find(' ');
    const std::string number = written.substr(0, space);
    const std::string unit = space == std::string::npos ? "" : U(written.substr(space + 1));
    return val_new_unit(real_from_string(number.c_str()), unit.data(), static_cast<int>(unit.size()));
}

// "number[ unit]" of a real or unit value (15 digits, '^' for the power
// sign); "<kind k>" for others, "<none>" for none.
inline std::string show(const Value *v) {
    if (v == nullptr) return "<none>";
    char buf[64];
    if (v->kind == VK_REAL) {
        std::snprintf(buf, sizeof buf, "%.15g", real_to_double(val_real(v)->x));
        return buf;
    }
    if (v->kind != VK_UNIT) return "<kind " + std::to_string(v->kind) + ">";
    const UnitValue *u = val_unit(v);
    std::snprintf(buf, sizeof buf, "%.15g ", real_to_double(u->x));
    std::string s = buf;
    for (int i = 0; i < u->length; i++) s += u->text[i] == 30 ? '^' : u->text[i];
    return s;
}

// f(a, b) on two new values made by uv(), freed afterwards.
template <class F>
auto with_values(const std::string &a, const std::string &b, F f) {
    Value *va = uv(a), *vb = uv(b);
    auto r = f(va, vb);
    val_free(va);
    val_free(vb);
    return r;
}
