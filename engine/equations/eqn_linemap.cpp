/*
 * Records which text position each run of program lines came from, and looks it up again.
 * eqn_record_text_pos holds the current run in last_pos and last_line and writes it only when a
 * different position arrives, so the last run stays out of the bytes until one more call closes
 * it. A map must go through eqn_init_codemap first. After a failed growth used is -1, later
 * appends do nothing and lookups give -1.
 */
#include "equations/eqn_linemap.h"

#include "numbers/mem.h"

void eqn_init_codemap(EqnLineMap *map) {
    map->data = nullptr;
    map->used = 0;
    map->capacity = 0;
    map->last_pos = -1;
    map->last_line = 0;
}

void eqn_free_codemap(EqnLineMap *map) {
    mem_free(map->data);
    map->data = nullptr;
    map->capacity = 0;
}

int eqn_get_codemap_length(const EqnLineMap *map) { return map->used; }

void eqn_append_codemap_byte(EqnLineMap *map, uint8_t byte) {
    if (map->used < 0) return;
    if (map->used >= map->capacity) {
        void *grown = mem_realloc(map->data, static_cast<size_t>(map->capacity) + 64);
        if (grown == nullptr) {
            mem_free(map->data);
            map->data = nullptr;
            map->capacity = 0;
            map->used = -1;
            return;
        }
        map->data = static_cast<uint8_t *>(grown);
        map->capacity += 64;
    }
    map->data[map->used++] = byte;
}

void eqn_append_codemap_varint(EqnLineMap *map, uint32_t value) {
    // The low seven bits go first, and 128 marks that more follow: 300 becomes the bytes 172, 2.
    while (value > 127) {
        eqn_append_codemap_byte(map, static_cast<uint8_t>((value & 127) | 128));
        value >>= 7;
    }
    eqn_append_codemap_byte(map, static_cast<uint8_t>(value));
}

int32_t eqn_read_codemap_varint(const EqnLineMap *map, int32_t *offset) {
    if (map->data == nullptr || *offset < 0 || *offset >= map->used) return EQN_CODEMAP_END;
    uint32_t value = 0;
    int32_t at = *offset;
    for (int i = 0; i < EQN_CODEMAP_VARINT_MAX; i++) {
        if (at >= map->used) return EQN_CODEMAP_END;
        const uint8_t b = map->data[at++];
        value |= static_cast<uint32_t>(b & 127) << (7 * i);
        if ((b & 128) == 0) {
            *offset = at;
            return static_cast<int32_t>(value);
        }
    }
    return EQN_CODEMAP_END;
}

void eqn_record_text_pos(EqnLineMap *map, int32_t text_pos, int32_t line) {
    if (text_pos == map->last_pos) return;
    if (map->last_line < line) {
        eqn_append_codemap_varint(map, static_cast<uint32_t>(map->last_pos));
        eqn_append_codemap_varint(map, static_cast<uint32_t>(line - map->last_line));
    }
    map->last_pos = text_pos;
    map->last_line = line;
}

int32_t eqn_find_text_pos(const EqnLineMap *map, int32_t line) {
    int32_t offset = 0;
    int64_t total = 0;
    for (;;) {
        const int32_t pos = eqn_read_codemap_varint(map, &offset);
        const int32_t count = eqn_read_codemap_varint(map, &offset);
        if (pos == EQN_CODEMAP_END || count == EQN_CODEMAP_END) return -1;
        // a count read back signed: a corrupt negative one ends the map
        if (count < 0) return -1;
        total += count;
        if (total > line) return pos;
    }
}
