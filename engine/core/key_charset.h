// UTF-8 text into the calculator character set: what typed characters,
// pasted text and imported listings share.
#pragma once

// Decodes UTF-8 (stray continuation bytes and invalid lead bytes are
// skipped; a NUL ends it; length -1: NUL-terminated) and writes at most n
// calculator characters to out, never more, returning their count.  Line
// ends and Unicode blanks become a blank, combining marks fold into the
// accented letters the character set has, the euro sign with two hex digits
// names a character by code, and "[LF]" and "[ESC]" become codes 10 and 27.
int key_utf8_to_charset(char *out, int n, const char *text, int length);
