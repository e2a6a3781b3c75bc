// Program steps as text: the text of one step, a numbered program line (the
// program display, clipboard copies and listings share it) and a whole
// program as clipboard text.  Texts are in the calculator character set,
// counted, cut at their buffer with the ellipsis.
#pragma once

#include "core/command_arg.h"
#include "vornak_chars.h"

struct ClipText;

// Line marks of disp_format_prgm_line.
constexpr int PRGM_MARK_BLANK = 0;
constexpr int PRGM_MARK_LABEL = 1;    // char 6 (label lines of copies and listings)
constexpr int PRGM_MARK_CURRENT = 2;  // the program display's current line


// The command and argument of a step (no line number): "STO 05",
// "RCL IND ST X", "XROM 05,01", "ASSIGN "SIN" TO 01".  Returns the length.
int disp_format_step(char *buf, int size, int command, const CommandArg *arg);

// A line of the current program: line number (-1: none) and mark,
// then the step; line 0 is the program's header "{ n-Byte Prgm }".
// number_text: the typed text of a number step, or none.  end_dotted: the
// last program's END reads ".END.".  heap (may be none): a line that does
// not fit may come back whole in a new block (mem_alloc) stored there, which
// the caller frees; otherwise *heap is none.  Returns the line's length.
int disp_format_prgm_line(char *buf, int size, int line, int mark, int command,
                          const CommandArg *arg, const char *number_text, bool end_dotted,
                          char **heap);

// The current program as numbered text lines in UTF-8, CR LF after
// each, from the header line through END.
void disp_append_program_text(ClipText *clip);
