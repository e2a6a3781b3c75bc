// The unit table and the lookup of unit names.
//
// Names use octal escapes for the calculator's own characters: \023 degree,
// \021 micro, \024 angstrom, \202 omega, \036 the power sign.  Rows whose
// names hold a power sign, '/' or '*' are never found by name (a name token
// holds none of them); they document the unit and keep the row numbers.
//
// tools/gen_unit_reference.py checks every factor here against an
// independent table of units; keep its list in the order of unit_table.
#include "numbers/unit_table.h"

#include <cstring>

// The variables sit above the units: they install their finder at the
// engine's registration step.  Until then a unit text names no variable.
UnitVarFinder unit_var_finder = nullptr;

const UnitDef unit_table[UNIT_TABLE_ROWS + 1] = {
    // length
    {"m", nullptr, 1, 1, 0},
    {"cm", "m", 1, 1, -2},
    {"mm", "m", 1, 1, -3},
    {"yd", "m", 9144, 1, -4},
    {"ft", "m", 3048, 1, -4},
    {"in", "m", 254, 1, -4},
    {"Mpc", "m", 308567818585, 1, 11},
    {"pc", "m", 308567818585, 1, 5},
    {"lyr", "m", 946052840488, 1, 4},
    {"au", "m", 1495979, 1, 5},
    {"km", "m", 1, 1, 3},
    {"mi", "m", 1609344, 1, -3},
    {"nmi", "m", 1852, 1, 0},
    {"miUS", "m", 6336, 3937, 3},
    {"chain", "m", 792, 3937, 2},
    {"rd", "m", 198, 3937, 2},
    {"fath", "m", 72, 3937, 2},
    {"ftUS", "m", 12, 3937, 2},
    {"mil", "m", 254, 1, -7},
    {"\021", "m", 1, 1, -6},
    {"\024", "m", 1, 1, -10},
    {"fermi", "m", 1, 1, -15},
    // area
    {"m\0362", nullptr, 1, 1, 0},
    {"cm\0362", "m\0362", 1, 1, -4},
    {"b", "m\0362", 1, 1, -28},
    {"yd\0362", "m\0362", 83612736, 1, -8},
    {"ft\0362", "m\0362", 9290304, 1, -8},
    {"in\0362", "m\0362", 64516, 1, -8},
    {"km\0362", "m\0362", 1, 1, 6},
    {"ha", "m\0362", 1, 1, 4},
    {"a", "m\0362", 1, 1, 2},
    {"mi\0362", "m\0362", 2589988110336, 1, -6},
    {"miUS\0362", "m\0362", 40144896, 15499969, 6},
    {"acre", "m\0362", 627264, 15499969, 5},
    // volume
    {"m\0363", nullptr, 1, 1, 0},
    {"st", "m\0363", 1, 1, 0},
    {"cm\0363", "m\0363", 1, 1, -6},
    {"yd\0363", "m\0363", 764554857984, 1, -12},
    {"ft\0363", "m\0363", 28316846592, 1, -12},
    {"in\0363", "m\0363", 16387064, 1, -12},
    {"l", "m\0363", 1, 1, -3},
    {"galUK", "m\0363", 4546092, 1, -9},
    {"galC", "m\0363", 454609, 1, -8},
    {"gal", "m\0363", 3785411784, 1, -12},
    {"qt", "m\0363", 946352946, 1, -12},
    {"pt", "m\0363", 473176473, 1, -12},
    {"ml", "m\0363", 1, 1, -6},
    {"cu", "m\0363", 2365882365, 1, -13},
    {"ozfl", "m\0363", 295735295625, 1, -16},
    {"ozUK", "m\0363", 28413075, 1, -12},
    {"tbsp", "m\0363", 1478676478125, 1, -17},
    {"tsp", "m\0363", 492892159375, 1, -17},
    {"bbl", "m\0363", 158987294928, 1, -12},
    {"bu", "m\0363", 3523907, 1, -8},
    {"pk", "m\0363", 88097675, 1, -10},
    {"fbm", "m\0363", 2359737216, 1, -12},
    // time
    {"yr", "s", 315569259747, 1, -4},
    {"d", "s", 864, 1, 2},
    {"h", "s", 36, 1, 2},
    {"min", "s", 6, 1, 1},
    {"s", nullptr, 1, 1, 0},
    {"Hz", "1/s", 1, 1, 0},
    // speed
    {"m/s", nullptr, 1, 1, 0},
    {"cm/s", "m/s", 1, 1, -2},
    {"ft/s", "m/s", 3048, 1, -4},
    {"kph", "m/s", 1, 36, 1},
    {"mph", "m/s", 44704, 1, -5},
    {"knot", "m/s", 463, 900, 0},
    {"c", "m/s", 299792458, 1, 0},
    {"ga", "m/s\0362", 980665, 1, -5},
    // mass
    {"kg", nullptr, 1, 1, 0},
    {"g", "kg", 1, 1, -3},
    {"lb", "kg", 45359237, 1, -8},
    {"oz", "kg", 28349523125, 1, -12},
    {"slug", "kg", 145939029372, 1, -10},
    {"lbt", "kg", 3732417216, 1, -10},
    {"ton", "kg", 90718474, 1, -5},
    {"tonUK", "kg", 10160469088, 1, -7},
    {"t", "kg", 1, 1, 3},
    {"ozt", "kg", 311034768, 1, -10},
    {"ct", "kg", 2, 1, -4},
    {"grain", "kg", 6479891, 1, -11},
    {"u", "kg", 16605402, 1, -34},
    // amount of substance
    {"mol", nullptr, 1, 1, 0},
    // force
    {"N", "kg*m/s\0362", 1, 1, 0},
    {"dyn", "kg*m/s\0362", 1, 1, -5},
    {"gf", "kg*m/s\0362", 980665, 1, -8},
    {"kip", "kg*m/s\0362", 444822161526, 1, -8},
    {"lbf", "kg*m/s\0362", 444822161526, 1, -11},
    {"pdl", "kg*m/s\0362", 138254954376, 1, -12},
    // energy
    {"J", "kg*m\0362/s\0362", 1, 1, 0},
    {"erg", "kg*m\0362/s\0362", 1, 1, -7},
    {"kcal", "kg*m\0362/s\0362", 41868, 1, -1},
    {"cal", "kg*m\0362/s\0362", 41868, 1, -4},
    {"Btu", "kg*m\0362/s\0362", 105505585262, 1, -8},
    {"ft*lbf", "kg*m\0362/s\0362", 135581794833, 1, -11},
    {"therm", "kg*m\0362/s\0362", 105506, 1, 3},
    {"MeV", "kg*m\0362/s\0362", 160217733, 1, -21},
    {"eV", "kg*m\0362/s\0362", 160217733, 1, -27},
    // power
    {"W", "kg*m\0362/s\0363", 1, 1, 0},
    {"hp", "kg*m\0362/s\0363", 745699871582, 1, -9},
    // pressure
    {"Pa", "kg/(m*s\0362)", 1, 1, 0},
    {"atm", "kg/(m*s\0362)", 101325, 1, 0},
    {"bar", "kg/(m*s\0362)", 100000, 1, 0},
    {"psi", "kg/(m*s\0362)", 689475729317, 1, -8},
    {"torr", "kg/(m*s\0362)", 133322368421, 1, -9},
    {"mmHg", "kg/(m*s\0362)", 133322368421, 1, -9},
    {"inHg", "kg/(m*s\0362)", 338638815789, 1, -8},
    {"inH2O", "kg/(m*s\0362)", 24884, 1, -2},
    // temperature: as factors these are differences; absolute temperatures
    // of the two offset scales are converted with their offsets
    {"\023C", "K", 1, 1, 0},
    {"\023F", "K", 5, 9, 0},
    {"K", nullptr, 1, 1, 0},
    {"\023R", "K", 5, 9, 0},
    // electricity
    {"V", "kg*m\0362/(A*s\0363)", 1, 1, 0},
    {"A", nullptr, 1, 1, 0},
    {"C", "A*s", 1, 1, 0},
    {"\202", "kg*m\0362/(A\0362*s\0363)", 1, 1, 0},
    {"F", "A\0362*s\0364/(kg*m\0362)", 1, 1, 0},
    {"W", "kg*m\0362/s\0363", 1, 1, 0},  // a second W: the first one wins
    {"Fdy", "A*s", 96487, 1, 0},
    {"H", "kg*m\0362/(A\0362*s\0362)", 1, 1, 0},
    {"mho", "A\0362*s\0363/(kg*m\0362)", 1, 1, 0},
    {"S", "A\0362*s\0363/(kg*m\0362)", 1, 1, 0},
    {"T", "kg/(A*s\0362)", 1, 1, 0},
    {"Wb", "kg*m\0362/(A*s\0362)", 1, 1, 0},
    // angle
    {"\023", "r", 0, 18, -1},
    {"r", nullptr, 1, 1, 0},
    {"grad", "r", 0, 2, -2},
    {"arcmin", "r", 0, 108, -2},
    {"arcs", "r", 0, 648, -3},
    // light
    {"sr", nullptr, 1, 1, 0},
    {"fc", "cd*sr/m\0362", 107639104167, 1, -10},
    {"flam", "cd/m\0362", 342625909964, 1, -11},
    {"lx", "cd*sr/m\0362", 1, 1, 0},
    {"ph", "cd*sr/m\0362", 1, 1, 4},
    {"sb", "cd/m\0362", 1, 1, 4},
    {"lm", "cd*sr", 1, 1, 0},
    {"cd", nullptr, 1, 1, 0},
    {"lam", "cd/m\0362", 1, 0, 4},
    // radiation (rad is the absorbed dose; the radian is r)
    {"Gy", "m\0362/s\0362", 1, 1, 0},
    {"rad", "m\0362/s\0362", 1, 1, -2},
    {"rem", "m\0362/s\0362", 1, 1, -2},
    {"Sv", "m\0362/s\0362", 1, 1, 0},
    {"Bq", "1/s", 1, 1, 0},
    {"Ci", "1/s", 37, 1, 9},
    {"R", "A*s/kg", 258, 1, -6},
    // viscosity
    {"P", "kg/(m*s)", 1, 1, -1},
    {"St", "m\0362/s", 1, 1, -4},
    // dimensionless
    {"one", "1", 1, 1, 0},
    {nullptr, nullptr, 0, 0, 0},
};

CalcReal unit_row_ratio(const UnitDef &row) {
    if (row.num == 0) return real_div(REAL_PI, real_from_uint64(row.den));
    if (row.den == 0) return real_div(real_from_uint64(row.num), REAL_PI);
    if (row.den == 1) return real_from_uint64(row.num);
    return real_div(real_from_uint64(row.num), real_from_uint64(row.den));
}

namespace {

// The SI prefixes; da is read as d followed by a (see unit_lookup_name).
struct UnitPrefix {
    unsigned char c;
    int power;
};
constexpr UnitPrefix UNIT_PREFIXES[] = {
    {'Q', 30}, {'R', 27}, {'Y', 24}, {'Z', 21}, {'E', 18}, {'P', 15}, {'T', 12},
    {'G', 9}, {'M', 6}, {'k', 3}, {'h', 2}, {'d', -1}, {'c', -2}, {'m', -3},
    {CHAR_MICRO, -6}, {'n', -9}, {'p', -12}, {'f', -15}, {'a', -18},
    {'z', -21}, {'y', -24}, {'r', -27}, {'q', -30},
};

bool prefix_power_of(unsigned char c, int *power) {
    for (const UnitPrefix &p : UNIT_PREFIXES) {
        if (p.c == c) {
            *power = p.power;
            return true;
        }
    }
    return false;
}

const UnitDef *find_row(const char *name, int length) {
    for (const UnitDef *row = unit_table; row->name; ++row) {
        if (std::strlen(row->name) == static_cast<size_t>(length) &&
            std::memcmp(row->name, name, static_cast<size_t>(length)) == 0)
            return row;
    }
    return nullptr;
}

bool find_variable(const char *name, int length, UnitVarRef *var) {
    if (!unit_var_finder) return false;
    UnitVarRef found{};
    if (!unit_var_finder(name, length, &found)) return false;
    if (found.kind != UNIT_VAR_REAL && found.kind != UNIT_VAR_UNIT) return false;
    *var = found;
    var->name = name;
    var->name_length = length;
    return true;
}

}  // namespace

const UnitDef *unit_lookup_name(const char *name, int length, int *prefix_power, UnitVarRef *var) {
    *var = UnitVarRef{};
    *prefix_power = 0;
    const char *t = name;
    int n = length;
    bool removed = false;
    while (n > 0) {
        if (const UnitDef *row = find_row(t, n)) return row;
        if (find_variable(t, n, var)) return nullptr;
        // a d just removed and an a behind it: read it as deca- instead
        if (*prefix_power == -1 && n > 1 && t[0] == 'a') {
            *prefix_power = 1;
            ++t;
            --n;
            continue;
        }
        if (removed || n == 1) break;
        int power;
        if (!prefix_power_of(static_cast<unsigned char>(t[0]), &power)) break;
        *prefix_power = power;
        removed = true;
        ++t;
        --n;
    }
    *var = UnitVarRef{};
    *prefix_power = 0;
    return nullptr;
}
