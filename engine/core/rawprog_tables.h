// The raw reader's byte tables: inside the raw program coder only.
#pragma once

#include <cstdint>

// How a first byte is read.
enum RawFirstKind : uint8_t {
    RAW_FIRST_PLAIN = 0,    // the command without argument
    RAW_FIRST_NUMBER = 1,   // the command with the number in the low four bits
    RAW_FIRST_ARG = 2,      // an argument byte follows
    RAW_FIRST_SPECIAL = 3,  // read by its own rule
};
struct RawFirst {
    RawFirstKind kind;
    int16_t command;        // -1 for specials
};

// A second byte of a long form.  A byte can name a command with a name (or
// IND name) and another with an argument byte: the prefix length decides.
enum RawSecondOverride : uint8_t {
    RAW_SECOND_NONE = 0,
    RAW_SECOND_SPECIAL = 3,      // read by its own rule
    RAW_SECOND_UNDECODABLE = 4,  // kept as XROM
};
struct RawSecond {
    int16_t name_command;   // -1 none
    bool name_ind;          // the name form is the IND name (s + 8)
    int16_t arg_command;    // -1 none: the F2 form with an argument byte
    RawSecondOverride override;
};

struct RawTables {
    RawFirst first[256];
    RawSecond second[256];
    int16_t pair[8 * 256];  // (first byte - A0) << 8 | second: command, -1 none
};

const RawTables &rawprog_tables();

// Shows "Could not open ..." for the path with the system's error text.
void rawprog_show_open_failure(const char *path, bool writing);
