// Clipboard text: what Copy hands the front end and what Paste takes back.
// Texts cross here in UTF-8; numbers are written at full precision in forms
// the paste side reads again (lists as a bracketed block, matrices as
// tab-separated rows, complex numbers rectangular or polar).
#pragma once

#include <cstdint>

#include "numbers/real.h"

struct ClipText;
struct ListValue;
struct RealValue;
struct Value;

// The front end's localized copy-and-paste preference, a plain setting the
// door's eng_set_localized_copy_paste sets.
struct ClipPrefs {
    bool localized_copy_paste = false;   // copy and paste numbers in the locale's format
};
namespace clip_detail { extern ClipPrefs prefs; }   // written by clipboard.cpp only
inline const ClipPrefs &clip_prefs() { return clip_detail::prefs; }
void clip_set_localized_copy_paste(bool on);

// ---- copy ----------------------------------------------------------------------
// A new NUL-terminated UTF-8 text (free it with clip_free_text), or none when
// nothing can be copied or memory ran out ("Insufficient Memory" shown).
char *clip_copy();
void clip_free_text(char *text);
// The locale's number format as the formatter takes it: radix mark, group
// separator or NUL, first and further group sizes ("1"-"9"), NUL.  The text
// is a buffer the next call rewrites.
const char *clip_separators();
// buffer holds at least 100 bytes; returns the bytes written (no NUL).
int clip_complex_to_text(char *buffer, const CalcReal &re, const CalcReal &im, bool rectangular_only,
                         const char *separators);
void clip_list_to_text(ClipText *t, const ListValue *list, int indent);

// ---- paste ---------------------------------------------------------------------
void clip_paste(const char *utf8);

enum : int { CLIP_SCALAR_REAL = 1, CLIP_SCALAR_COMPLEX = 2, CLIP_SCALAR_STRING = 5 };
// Nested lists deeper than this do not parse as a list.
constexpr int CLIP_MAX_LIST_DEPTH = 64;

ListValue *clip_parse_list_or_matrix(const char *text, int *position);
RealValue *clip_parse_base_integer(const char *text, int length);
Value *clip_parse_number_unit(const char *text, int length, const char *separators);
int clip_parse_scalar(const char *text, int length, bool in_list, CalcReal *re, CalcReal *im,
                      int *string_length, const char *separators);
bool clip_text_to_real(const char *text, int length, CalcReal *result, const char *separators);
int clip_number_extent(const char *text, int end, int start, const char *separators, bool strict);
int clip_scan_quoted_token(const char *text, int *position, int *token_start);
// A new text in the calculator character set (free with mem_free), or none.
char *clip_unquote(const char *token, int length, int *out_length);
// -1 when a character is not a digit; values beyond INT32_MAX saturate there.
int64_t clip_parse_decimal_int(const char *text, int length);
