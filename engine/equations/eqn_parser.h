// Reads equation text into a tree of nodes (recursive descent, one token of
// pushback).  parse_equation_text itself is declared in eqn_data.h.
#pragma once

#include <string>
#include <string_view>

#include "equations/eqn_nodes.h"

// One attempt; header_mode_given, when given, allows a header and receives
// whether a leading prefix chose the mode.  None on failure with *error_pos
// set; out of memory raises EqnOutOfMemory.
Evaluator *parse_equation_with_header(const char *text, int length, bool *header_mode_given,
                                      bool *compat_mode, bool *mode_given, int *error_pos);

// The text of a string literal token without its quotes and escapes.
std::string parse_unquote_string(const std::string &token);
// A number token as the calculator reads it; false when it is no number.
bool parse_number_literal(const std::string &token, CalcReal *value);

// The parser's tables of names, for the tests of their lookups: how many
// names one holds, the i-th, and the index that a name finds (-1: none).
enum ParseNames { PARSE_BUILTINS, PARSE_PLAIN_NAMES, PARSE_BINARY_NODES };
int parse_names_count(ParseNames table);
const char *parse_names_at(ParseNames table, int index);
int parse_names_find(ParseNames table, std::string_view name);
