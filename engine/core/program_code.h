// Reading encoded program steps: the small pieces that fetch, store, the
// label table and deletion share.  Inside program memory only.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/program.h"

constexpr uint8_t PROG_TEXT_BIT = 0x80;   // byte 1: a literal text follows
constexpr uint8_t PROG_END_BYTE0 = 0x93;  // CMD_END & 0xFF

inline int prog_code_command(const uint8_t *p) { return ((p[1] >> 4) & 7) << 8 | p[0]; }
inline int prog_code_kind(const uint8_t *p) { return p[1] & 0x0F; }
inline bool prog_code_is_end(const uint8_t *p) { return p[0] == PROG_END_BYTE0 && (p[1] & 0x70) == 0; }

// A base-128 number, most significant digit first, bit 7 on the last (five
// digits at most: enough for 32 bits).
inline uint32_t prog_code_read_number(const uint8_t *p, int *length) {
    uint32_t v = 0;
    int n = 0;
    uint8_t b;
    do {
        b = p[n++];
        v = v << 7 | (b & 0x7F);
    } while (!(b & 0x80) && n < 5);
    *length = n;
    return v;
}

// Bytes of the payload at p of a step of that kind.
inline int prog_code_payload_length(int kind, const uint8_t *p) {
    switch (kind) {
    case AK_NUMBER: case AK_NEG_NUMBER: case AK_IND_NUMBER: {
        int n;
        prog_code_read_number(p, &n);
        return n;
    }
    case AK_STACK: case AK_IND_STACK: case AK_LOCAL_LABEL: return 1;
    case AK_NAME: case AK_IND_NAME: return 1 + p[0];
    case AK_LITERAL: return PROG_REAL_BYTES;
    case AK_LONG_TEXT: return 2 + (p[0] | p[1] << 8);
    default: return 0;
    }
}

// Offset of the payload within the step at p.
inline int prog_code_payload_at(const uint8_t *p) {
    return 2 + (prog_step_has_target(prog_code_command(p), prog_code_kind(p)) ? 4 : 0);
}

// Length of the one encoded step at p.
inline int prog_code_raw_length(const uint8_t *p) {
    int n = prog_code_payload_at(p);
    n += prog_code_payload_length(prog_code_kind(p), p + n);
    if (prog_code_command(p) == CMD_NUMBER && (p[1] & PROG_TEXT_BIT))
        n += static_cast<int>(std::strlen(reinterpret_cast<const char *>(p + n))) + 1;
    return n;
}

// Length of the line at p: the three steps of a complete N+U line, else one.
inline int prog_code_line_length(const uint8_t *p) {
    int n = prog_code_raw_length(p);
    if (prog_code_command(p) != CMD_N_PLUS_U || prog_code_command(p + n) != CMD_NUMBER) return n;
    int m = prog_code_raw_length(p + n);
    if (prog_code_command(p + n + m) != CMD_XSTR) return n;
    return n + m + prog_code_raw_length(p + n + m);
}

// The number of a kind-1, 2 or 5 step, kind 2 negated.
inline int32_t prog_code_number(const uint8_t *p) {
    int len;
    uint32_t v = prog_code_read_number(p + prog_code_payload_at(p), &len);
    return static_cast<int32_t>(prog_code_kind(p) == AK_NEG_NUMBER ? 0u - v : v);
}

// The 4 cache bytes, most significant first.
inline int32_t prog_code_read_target(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

inline void prog_code_write_target(uint8_t *p, int32_t t) {
    uint32_t u = static_cast<uint32_t>(t);
    p[0] = static_cast<uint8_t>(u >> 24);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 8);
    p[3] = static_cast<uint8_t>(u);
}
