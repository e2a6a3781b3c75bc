// Unit expressions: the lexer and recursive-descent parser that turn a unit
// text such as kg*m^2/(A*s^3) into a UnitMap (name -> integer exponent), the
// operations on maps, and the canonical text a map is written back in.
//
// Texts carry an explicit length and may hold the byte 0 (the calculator's
// division sign).  Operators: '*' or byte 1, '/' or byte 0, '^' or byte 30,
// '(' and ')'.  The canonical text uses '*', '/' and byte 30.
//
// Exponents are signed 32-bit.  An integer token beyond +-2147483647, and an
// exponent that a power or a merge would carry out of that range, make the
// text fail to parse: unit texts can come from user strings, so they are
// refused instead of wrapping.  Parentheses nest at most
// UNIT_PARSE_MAX_DEPTH deep for the same reason (the parser recurses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int UNIT_PARSE_MAX_DEPTH = 100;

struct UnitMapEntry {
    std::string name;   // a name token: no operators, no NUL
    int32_t exponent;   // may be 0: every reader skips such entries
};

// Entries ordered by unsigned byte comparison of the names (std::string's
// order): a name that is a prefix of another comes first, upper case before
// lower case, bytes 17, 19 and 20 before letters, byte 130 after them.
struct UnitMap {
    std::vector<UnitMapEntry> entries;
};

// Name characters: ASCII letters and the bytes 17, 19, 20 and 130 begin a
// name; digits may follow them (inH2O is one name).
bool unit_is_name_char(unsigned char c);
bool unit_is_name_tail_char(unsigned char c);

// Parses a whole text.  False when it is not a well-formed unit expression;
// *out is then empty.  Names are not resolved.
bool unit_parse_text(const char *text, int32_t length, UnitMap *out);

// The canonical text: numerator factors, then '/' and the denominator
// (parenthesised when it has more than one factor), "1/..." when only the
// denominator has factors, the empty text when every exponent is 0.
std::string unit_format_map(const UnitMap &map);

// unit_parse_text then unit_format_map; false (out untouched) when the text
// does not parse.  The empty result means no unit.
bool unit_normalize_text(const char *text, int32_t length, std::string *out);

// Adds every exponent of source to target's entry of that name, inserting
// absent names.  False when a sum leaves the exponent range; target is then
// partly merged and must be discarded.
bool unit_merge_maps(UnitMap *target, const UnitMap &source);
// Multiplies every exponent by n; false (map to be discarded) on overflow.
bool unit_scale_exponents(UnitMap *map, int32_t n);
// Divides every exponent by n (n != 0); false as soon as one is not a
// multiple of n (the map is then partly divided and must be discarded).
bool unit_divide_exponents(UnitMap *map, int32_t n);

// True when the text parses and every name in it is a table row or a real
// or unit variable, with or without a prefix (unit_lookup_name); variables
// are not looked inside.
bool unit_check_names(const char *text, int32_t length);
// True when the text parses and reduces to base units (unit_reduce_to_base,
// which does look inside unit variables and stops cycles).
bool unit_check_reducible(const char *text, int32_t length);
