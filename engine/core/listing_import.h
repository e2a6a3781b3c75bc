// Program listings pasted as text become program steps: the listings copy
// writes, and hand-typed ones with line numbers, label markers, ASCII
// escapes, comments and the usual printed argument forms.  Each line gives
// at most one step; a line that cannot be read is skipped.
#pragma once

// Imports the UTF-8, NUL-terminated text into new programs at the end of
// the current directory, a program ending at each END.  Shows "Insufficient
// Memory" itself and stops when memory runs out; steps stored stay.
void clip_parse_program_listing(const char *utf8);

// Replaces every escape text ("\pi", "->", "!=", ...) by its one character,
// left to right; returns the new length.
int clip_substitute_escapes(char *text, int length);

// From position, skips blanks (code 32); the token runs to the next blank or
// end.  False when no token is left.
bool clip_scan_token(const char *text, int position, int end, int *token_start, int *token_end);

bool clip_is_digit(int c);   // "0" to "9"
