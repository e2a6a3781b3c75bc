// Raw program code: the compact byte code in which programs leave and enter
// the calculator (raw files, the state file, the text-listing import).  Each
// step takes one or a few bytes; a file is a plain sequence of programs, each
// ended by END, with no header, length or checksum.  Every step is decoded
// from program memory and encoded anew, so the two codes are independent.
//
// The coder works on byte sinks and sources, so that the state file can
// write programs into its own stream and tests into memory; files are read
// and written with the C standard I/O functions.
//
// Map of this header:
//   byte sinks and sources
//   export, import, names and size (the front end's entry points)
//   the decoder's pieces (shared with the listing import)
//   pending equations
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/command_arg.h"

// ---- byte sinks and sources --------------------------------------------------------
// write returns the bytes written; fewer than n is a short write.
struct RawSink {
    int (*write)(void *context, const uint8_t *bytes, int n);
    void *context;
};
// read returns the bytes read (up to n); 0 at the end of the stream or on an
// error, which error() then tells apart (error may be none: no errors).
struct RawSource {
    int (*read)(void *context, uint8_t *bytes, int n);
    bool (*error)(void *context);
    void *context;
};

RawSink rawprog_file_sink(FILE *file);
RawSource rawprog_file_source(FILE *file);

// ---- export, import, names and size ----------------------------------------------------
// Writes the programs with these indexes of the current directory, in that
// order, to the file at path ("wb"), or to the state file's stream when path is none.
// Failures are shown (host_show_message); false when anything was not written.
bool rawprog_export(int count, const int *indexes, const char *path);
bool rawprog_export_to(const RawSink *sink, int count, const int *indexes);
// Writes one program of the current directory and its END; false on a short
// write, which ends the program at once.
bool rawprog_encode_program(const RawSink *sink, int program);

// Reads programs into the current directory: count > 0 stops after that many
// ENDs, 0 reads to the end.  From the file at path ("rb"), or from
// the state file's stream when path is none.  Failures are shown.
void rawprog_import(int count, const char *path);
// The same from any source; swap_carets: the texts come from a state file
// older than version 44.  Returns false when the source had an error.
bool rawprog_import_from(const RawSource *source, int count, bool swap_carets);

// The bytes rawprog_encode_program writes for a program of the current
// directory, without its END, embedded equations counted with their text; a
// step left out for its argument still counts one argument byte.
int rawprog_program_size(int program);

// The programs of the current directory for a file panel: a 4-byte count
// (high byte first), then one NUL-terminated UTF-8 entry per program: its
// global labels in double quotes separated by blanks, or "END" (".END." for
// the last).  None when the first allocation fails; free with
// rawprog_free_names.
char *rawprog_list_names();
void rawprog_free_names(char *names);

// ---- the decoder's pieces ----------------------------------------------------------------------
// The argument of a command from its argument byte (bit 7 = IND).
CommandArg rawprog_decode_arg(int command, uint8_t byte);
// The command and argument of a two-byte opcode (first byte A0-A7); an
// unknown or hidden pair is XROM with the low 11 bits.
int rawprog_find_opcode(uint8_t first, uint8_t second, CommandArg *arg);

// What an import carries from one long form to the next.
struct RawImportState {
    char *pending;          // text of the XSTR chunks read so far (owned)
    int32_t pending_length;
    int32_t pending_capacity;
    int8_t announced;       // 0 none, else an equation text follows: 1 plain, 2 second form
    bool announced_compat;  // the announced equation has the compatibility flag
    bool new_program_due;   // the next stored step starts a program
};
void rawprog_import_state_init(RawImportState *state);
void rawprog_import_state_free(RawImportState *state);
// Starts the program that is due (at the end of the current directory).
bool rawprog_start_due_program(RawImportState *state);

constexpr int RAWPROG_NO_STEP = -1;   // the long form gave no step (yet)
constexpr int RAWPROG_STOP = -2;      // the import must stop
// Decodes a long form: prefix F1-FF and its prefix - F0 bytes.  Returns the
// command with *arg filled, or RAWPROG_NO_STEP, or RAWPROG_STOP.  A text step
// (XSTR) points into state->pending until the next call.
int rawprog_decode_long_form(uint8_t prefix, const uint8_t *bytes, RawImportState *state,
                             bool swap_carets, CommandArg *arg);

// The digit text of a number literal ("." radix, "E" exponent) as a number;
// false when it is not a number text (*result unchanged).
bool rawprog_number_text_to_real(const char *text, CalcReal *result);
// No digit 1-9 before the end or the exponent: a zero mantissa.
bool rawprog_is_number_text(const char *text);

// Longest digit text of a number literal the reader keeps (the number entry
// line holds 100 characters); a longer run is read whole and stored as 0.
constexpr int RAWPROG_NUMBER_TEXT_MAX = 100;

// ---- pending equations -----------------------------------------------------------------------------
// Equations read as text wait here (newest first) until the programs are in.
// Adds one at the program position as it stands; false when memory ran out.
bool rawprog_add_pending_equation(const char *text, int length, bool compat, bool second_form);
// Interns each and inserts its step (or an XSTR of its text when it does not
// parse), newest first, then frees the list.
void rawprog_parse_pending_equations();
void rawprog_free_pending_equations();
int rawprog_pending_equation_count();
