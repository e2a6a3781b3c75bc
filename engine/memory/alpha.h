// The ALPHA register (44 characters of the calculator character set, oldest
// first, no terminator) and the counted-text helpers for names.
#pragma once

#include <cstdint>

#include "numbers/counted_text.h"   // alpha_text_equal
#include "numbers/real.h"

constexpr int ALPHA_SIZE = 44;

// The ALPHA register's record, written by the alpha module (alpha.cpp) and
// by the ALPHA commands that rework it in place (AROT, ASHF, ATOX in
// alpha_commands.cpp, through memory/alpha_own.h); the state file's reader
// restores it in place.  Everyone else reads it here and writes it through
// the functions below.
struct AlphaRegister {
    char text[ALPHA_SIZE] = {};  // calculator character set, oldest first, no terminator
    int32_t length = 0;          // 0 to 44
};
namespace alpha_detail { extern AlphaRegister reg; }  // written by the alpha module only
inline const AlphaRegister &alpha_register() { return alpha_detail::reg; }

// Empties the register (CLA, memory clear, a new text typed over the old).
void alpha_clear();
// Replaces the register with length (0 to 44) characters of text.
void alpha_set_text(const char *text, int length);
// Drops the newest character (the backspace of ALPHA entry); nothing when empty.
void alpha_delete_last();
// Appending beyond 44 characters drops the oldest ones.
void alpha_append_char(char c);
// reversed: last character first (AIP's digits).  Of a text longer than 44,
// the 44 characters that would end up in the register are used.
void alpha_append_text(const char *text, int length, bool reversed);

// The two needle kinds of alpha_find (POSA on ALPHA, POS on a string):
// position from 0, -1 when absent, -2 (POSA: 5 "Invalid Data") for a
// character code of 256 or more.  A negative start is taken as 0.
int alpha_find_char(const char *text, int length, const CalcReal &code, int start);
int alpha_find_text(const char *text, int length, const char *needle, int needle_length, int start);
// Either needle as a value: a real (character code) or a string; other kinds
// are refused by the callers before they get here (-1).
struct Value;
int alpha_find(const char *text, int length, const Value *needle, int start);

// Copy the bytes of a name and store its length.
void alpha_copy_counted(char *dest, int32_t *dest_length, const char *src, int length);
void alpha_copy_counted_u8(char *dest, uint8_t *dest_length, const char *src, int length);
void alpha_copy_counted_u16(char *dest, uint16_t *dest_length, const char *src, int length);
