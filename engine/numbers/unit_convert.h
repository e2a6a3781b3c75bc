// Reduction of unit texts to base units and conversion of numbers between
// unit texts, with offsets for the temperature scales and the angle mode for
// angles.  Values with units are built on these (unit_split_value,
// unit_convert, the unit arithmetic): this layer knows only texts and numbers.
//
// A base text is the canonical text of a unit in base units (kg*m/s^2), the
// empty text for a dimensionless unit; a factor converts a number in the
// unit into a number in its base units (1 in = 0.0254 m: factor 0.0254).
#pragma once

#include <cstdint>
#include <string>

#include "numbers/errors.h"
#include "numbers/real.h"
#include "numbers/unit_expr.h"

// 18/10, 27315/100 and 45967/100, exact decimals (the binary build holds the
// doubles 1.8, 273.15 and 459.67).  Set at static initialisation.
extern CalcReal UNIT_TEMP_RATIO;
extern CalcReal UNIT_TEMP_C_OFFSET;
extern CalcReal UNIT_TEMP_F_OFFSET;

// The unit texts of variables being expanded, newest first: a text met again
// is a cycle of unit variables.
struct UnitChainNode {
    const char *text;
    int32_t length;
    const UnitChainNode *prev;
    int32_t depth;   // nodes from the first one, 1 for it
};

// Unit variables named through one another this deep are refused ("Invalid
// Unit"): each level recurses on the native stack and checks the chain.
constexpr int32_t UNIT_CHAIN_MAX = 64;

// Reduces every entry of the map (exponents of 0 included) to base units.
// False when a name resolves to nothing, a unit variable's text does not
// parse or reduce, unit variables form a cycle or a chain deeper than
// UNIT_CHAIN_MAX, or the base text would carry
// an exponent out of range; *factor and *base are then unspecified.
// chain is nullptr at the top.
//
// The power of ten of the prefixes and rows is summed in 64 bits (saturated)
// and applied at the end: exactly with real_scalbn in the decimal build, so
// that 1 Qm^11 stays 1E330 m, and with the double pow in the binary build.
bool unit_reduce_to_base(const UnitMap &map, CalcReal *factor, std::string *base, const UnitChainNode *chain);
// unit_parse_text then unit_reduce_to_base.
bool unit_reduce_text(const char *text, int32_t length, CalcReal *factor, std::string *base,
                      const UnitChainNode *chain);

// The base text and factor of a value's unit text; length 0 stands for a
// plain real (empty base text, factor 1).  False when the text does not
// parse or reduce.
bool unit_split_text(const char *text, int32_t length, std::string *base, CalcReal *factor);

// True when the base texts are equal, or one is empty and the other is r
// (a plain number counts as an angle).
bool unit_compatible_texts(const std::string &a, const std::string &b);

// The number nb in the source unit text expressed in the target unit text
// (length 0: a plain real).  46 when either text does not reduce, 45 when
// the units are not compatible, 2 when the result is infinite and flag 24 is
// clear (with flag 24 it becomes REAL_POS_HUGE or REAL_NEG_HUGE).
//
// Between differing texts of which one is degC or degF (byte 19 then C or
// F) the offsets apply.  A kelvin-based text other than K and degR (mK, a
// unit variable) is first taken to kelvin by its factor.  A plain number
// converted to or from an angle counts in the current angle mode.
ErrorCode unit_convert_number(const char *target, int32_t target_length, const char *source,
                              int32_t source_length, const CalcReal &nb, CalcReal *out);

// Whether a unit text is a temperature scale written as the degree sign and
// a letter: scale 'C' for degC, 'F' for degF, 'R' for degR.
bool unit_is_degrees(const char *text, int32_t length, char scale);

// The factor fb / fa that takes a number in the source unit to the target
// unit (differences only: no temperature offsets; the angle mode rule of
// unit_convert_number applies).  Errors as unit_convert_number.
ErrorCode unit_conversion_factor(const char *target, int32_t target_length, const char *source,
                                 int32_t source_length, CalcReal *out);

// An infinite x becomes 2, or with flag 24 the largest finite value of its
// sign; anything else is returned as it is with 0.
ErrorCode unit_range_check(CalcReal *x);
