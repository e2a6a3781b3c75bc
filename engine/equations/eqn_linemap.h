// The map from the lines of an equation's hidden program to positions in
// the equation's text: runs of lines with one position, stored as pairs of
// variable-length numbers (position, line count).  It shows where in the
// text a failing or traced line comes from; the state file keeps its bytes.
#pragma once

#include <cstdint>

struct EqnLineMap {
    uint8_t *data;       // owned bytes
    int32_t used;        // bytes in use; -1 once growing failed (the map is void)
    int32_t capacity;    // bytes allocated
    int32_t last_pos;    // position of the run being recorded
    int32_t last_line;   // line at which that run began
};

// The end of the bytes, for eqn_read_codemap_varint.
constexpr int32_t EQN_CODEMAP_END = -2;
// A number takes at most five bytes: 32 bits in 7-bit groups.
constexpr int EQN_CODEMAP_VARINT_MAX = 5;

void eqn_init_codemap(EqnLineMap *map);
void eqn_free_codemap(EqnLineMap *map);        // frees the bytes, not the record
int eqn_get_codemap_length(const EqnLineMap *map);

// Records that the line (lines come in increasing order) has the position.
void eqn_record_text_pos(EqnLineMap *map, int32_t text_pos, int32_t line);
// The position of the line, or -1.
int32_t eqn_find_text_pos(const EqnLineMap *map, int32_t line);

void eqn_append_codemap_byte(EqnLineMap *map, uint8_t byte);
void eqn_append_codemap_varint(EqnLineMap *map, uint32_t value);
// The number at *offset, which moves past it; EQN_CODEMAP_END at the end of
// the bytes, and for a number cut short by the end or longer than five
// bytes (bytes from a file are not trusted).
int32_t eqn_read_codemap_varint(const EqnLineMap *map, int32_t *offset);
