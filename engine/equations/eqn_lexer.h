// Cuts equation text into tokens.  Tokens are texts: the parser tells their
// kinds apart by their characters, and an empty token is the end of the text.
#pragma once

#include <cstdint>
#include <string>

struct EquationLexer {
    std::string text;      // own copy, calculator character set
    int32_t position;      // next character to scan
    int32_t scan_start;    // where the latest lex_next_token began, before blanks
    bool compat_mode;      // COMP: * / [ ] { } ! _ are name characters
    bool mode_given;       // a prefix in the text chose the mode
};

// Copies the text and reads a leading ":STD:" or ":COMP:" prefix.
void lex_create(EquationLexer *lx, const char *text, int length, bool compat_mode);
// The next token and the index of its first character (the text length at
// the end).  False, with an empty token, on an unterminated string or an
// invalid number.
bool lex_next_token(EquationLexer *lx, std::string *token, int *start);
// An optional "STD:" or "COMP:" at the current position.
void lex_read_mode_prefix(EquationLexer *lx);

bool lex_is_identifier_start(const EquationLexer *lx, unsigned char c);
bool lex_is_identifier_char(const EquationLexer *lx, unsigned char c);
bool lex_is_identifier(const EquationLexer *lx, const std::string &token);
