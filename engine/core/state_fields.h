// The fields of a state-file section as one table.  An entry says how the
// field travels (its kind), where it lives, which file versions hold it and
// what older files leave it, and the bounds its value must meet before it is
// taken.  One function writes a table and one reads it, so a section's writer
// and reader cannot disagree on order, widths or versions, and every check a
// load needs stands next to the field it guards.
//
// A table entry is built by one of the sf_ functions and narrowed by its
// modifiers, e.g.
//     sf_int("eqn_list_context", &eqn_list_context).since(19, 0)
//     sf_byte("number_entry", &number_entry).range(0, 2)
// Tables are constant data: reading one allocates nothing of its own.
//
// Map of this header:
//   kinds and cells
//   the entry and its modifiers
//   builders
//   writing, reading, and the list of tables
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/command_arg.h"
#include "numbers/real.h"

struct Value;

// ---- kinds and cells ------------------------------------------------------------------
// How a field travels in the file.
enum StateFieldKind : uint8_t {
    SF_BOOL,    // one byte, 1 or 0 (only bit 0 counts on reading)
    SF_BYTE,    // one signed byte
    SF_SHORT,   // 2 bytes, signed
    SF_INT32,   // 4 bytes, signed
    SF_INT64,   // 8 bytes, signed
    SF_REAL,    // a number: 16 bytes in decimal files, 8 in binary ones
    SF_BYTES,   // size bytes
    SF_TEXT,    // as many bytes as the length field (already read) says, at most size
    SF_ARG,     // a command argument record
    SF_VALUE,   // a value record, or none (the variable's old value is freed first)
    SF_CUSTOM,  // its own pair of functions: a field that needs conversion
    SF_STEP,    // no bytes: a load step at this point (a check across fields, a renumbering)
};

// The type of the variable behind an integer or bool field: the file's width
// and the variable's width need not agree (a bool kept as a 4-byte int).
enum StateCell : uint8_t { SC_NONE, SC_BOOL, SC_I8, SC_U8, SC_I16, SC_U16, SC_I32, SC_U32, SC_I64 };

template <class T>
constexpr StateCell state_cell_of() {
    if constexpr (std::is_same_v<T, bool>) {
        return SC_BOOL;
    } else {
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        static_assert(std::is_integral_v<U> && sizeof(U) <= 8, "an integer field");
        constexpr bool s = std::is_signed_v<U>;
        if constexpr (sizeof(U) == 1) return s ? SC_I8 : SC_U8;
        if constexpr (sizeof(U) == 2) return s ? SC_I16 : SC_U16;
        if constexpr (sizeof(U) == 4) return s ? SC_I32 : SC_U32;
        return SC_I64;
    }
}

struct StateField;
using StateFieldFn = bool (*)(const StateField &f);
using StateCheckFn = bool (*)(int64_t v);

// ---- the entry ------------------------------------------------------------------------
struct StateField {
    const char *name;        // for messages and the list of the file's fields
    StateFieldKind kind;
    StateCell cell;          // integer and bool kinds: the variable's type
    void *at;                // the variable (the first of count); none: a reserved field
    int32_t size;            // SF_BYTES: bytes; SF_TEXT: the most bytes
    int32_t count;           // elements in a row at `at` (integer, bool and real kinds)
    const int *length;       // SF_TEXT: the length field's variable
    int32_t capacity;        // bytes of the variable cleared before reading (0: none)
    int16_t since;           // first version that holds the field (0: every one)
    int16_t before;          // first version without it (0: none): only older files hold it
    int16_t kept_below;      // files below this version leave the variable as it was
    bool loaded;             // false: read and dropped (a reserved field is never taken)
    bool bounded;            // lo..hi apply
    bool old_carets;         // SF_BYTES, SF_TEXT: files before the caret swap hold the two codes swapped
    int64_t older;           // taken from files before `since`; written by a reserved field
    int64_t lo, hi;          // the bounds a value must meet before it is taken
    StateCheckFn check;      // a further check before the value is taken (none: none)
    StateFieldFn write;      // SF_CUSTOM: writes the field
    StateFieldFn read;       // SF_CUSTOM and SF_STEP: reads it, or takes the step

    // A copy with fn applied: the modifiers below.
    template <class Fn>
    constexpr StateField changed(Fn fn) const {
        StateField f = *this;
        fn(f);
        return f;
    }

    // Held from file version v on; older files leave `old` (zeros for bytes,
    // none for a value, an empty argument).
    constexpr StateField since_version(int v, int64_t old = 0) const {
        return changed([&](StateField &f) { f.since = static_cast<int16_t>(v); f.older = old; });
    }
    // Held only by files before version v: never written.
    constexpr StateField before_version(int v) const {
        return changed([&](StateField &f) { f.before = static_cast<int16_t>(v); });
    }
    // Files before version v (below `since`) leave the variable untouched.
    constexpr StateField untouched_below(int v) const {
        return changed([&](StateField &f) { f.kept_below = static_cast<int16_t>(v); });
    }
    constexpr StateField range(int64_t low, int64_t high) const {
        return changed([&](StateField &f) { f.bounded = true; f.lo = low; f.hi = high; });
    }
    constexpr StateField checked(StateCheckFn fn) const {
        return changed([&](StateField &f) { f.check = fn; });
    }
    constexpr StateField array(int n) const {
        return changed([&](StateField &f) { f.count = n; });
    }
    // Read and dropped: the file keeps it for others, this engine takes nothing.
    constexpr StateField not_loaded() const {
        return changed([](StateField &f) { f.loaded = false; });
    }
    // Clears bytes of the variable before reading (also for files without it).
    constexpr StateField clears(int bytes) const {
        return changed([&](StateField &f) { f.capacity = bytes; });
    }
    // Files before STATE_VERSION_CARET_SWAP hold its text with the caret codes
    // swapped: the first *length bytes (SF_BYTES with a length) or all.
    constexpr StateField carets_swapped() const {
        return changed([](StateField &f) { f.old_carets = true; });
    }
    constexpr StateField carets_swapped(const int *length_of) const {
        return changed([&](StateField &f) { f.old_carets = true; f.length = length_of; });
    }
    constexpr bool in_file(int version) const {
        return (since == 0 || version >= since) && (before == 0 || version < before);
    }
};

// ---- builders -------------------------------------------------------------------------
constexpr StateField sf_make(const char *name, StateFieldKind kind, StateCell cell, void *at) {
    return StateField{name, kind, cell, at, 0, 1, nullptr, 0, 0, 0, 0, true, false, false, 0, 0, 0,
                      nullptr, nullptr, nullptr};
}
template <class T>
constexpr StateField sf_bool(const char *name, T *at) {
    return sf_make(name, SF_BOOL, state_cell_of<T>(), at);
}
template <class T>
constexpr StateField sf_byte(const char *name, T *at) {
    return sf_make(name, SF_BYTE, state_cell_of<T>(), at);
}
template <class T>
constexpr StateField sf_short(const char *name, T *at) {
    return sf_make(name, SF_SHORT, state_cell_of<T>(), at);
}
template <class T>
constexpr StateField sf_int(const char *name, T *at) {
    return sf_make(name, SF_INT32, state_cell_of<T>(), at);
}
template <class T>
constexpr StateField sf_int64(const char *name, T *at) {
    return sf_make(name, SF_INT64, state_cell_of<T>(), at);
}
// A reserved field: written as `value`, read and dropped.
constexpr StateField sf_reserved(const char *name, StateFieldKind kind, int64_t value = 0) {
    StateField f = sf_make(name, kind, SC_I64, nullptr);
    f.older = value;
    f.loaded = false;
    return f;
}
constexpr StateField sf_real(const char *name, CalcReal *at) { return sf_make(name, SF_REAL, SC_NONE, at); }
constexpr StateField sf_bytes(const char *name, void *at, int size) {
    StateField f = sf_make(name, SF_BYTES, SC_NONE, at);
    f.size = size;
    return f;
}
constexpr StateField sf_text(const char *name, char *at, const int *length, int most) {
    StateField f = sf_make(name, SF_TEXT, SC_NONE, at);
    f.size = most;
    f.length = length;
    return f;
}
constexpr StateField sf_arg(const char *name, CommandArg *at) { return sf_make(name, SF_ARG, SC_NONE, at); }
constexpr StateField sf_value(const char *name, Value **at) { return sf_make(name, SF_VALUE, SC_NONE, at); }
// at: what the functions work on, when they serve several fields.
constexpr StateField sf_custom(const char *name, StateFieldFn write, StateFieldFn read, void *at = nullptr) {
    StateField f = sf_make(name, SF_CUSTOM, SC_NONE, at);
    f.write = write;
    f.read = read;
    return f;
}
constexpr StateField sf_step(const char *name, StateFieldFn step, void *at = nullptr) {
    StateField f = sf_make(name, SF_STEP, SC_NONE, at);
    f.read = step;
    return f;
}

// ---- writing, reading, and the list of tables -----------------------------------------
// True when every field of the table was written.
bool state_write_fields(const StateField *fields, int n);
// Reads the fields in order for the file's version: a field a file does
// not hold takes its default; a value out of bounds or failing its check
// fails the read with the variable untouched.
bool state_read_fields(const StateField *fields, int n);
template <size_t N>
bool state_write_fields(const StateField (&fields)[N]) {
    return state_write_fields(fields, static_cast<int>(N));
}
template <size_t N>
bool state_read_fields(const StateField (&fields)[N]) {
    return state_read_fields(fields, static_cast<int>(N));
}
template <size_t N>
bool state_write_fields(const std::array<StateField, N> &fields) {
    return state_write_fields(fields.data(), static_cast<int>(N));
}
template <size_t N>
bool state_read_fields(const std::array<StateField, N> &fields) {
    return state_read_fields(fields.data(), static_cast<int>(N));
}

// Tables made of parts (a record repeated, a row of labels) are joined at
// compile time: a section stays one table.
template <size_t A, size_t B>
constexpr std::array<StateField, A + B> sf_join(const std::array<StateField, A> &a,
                                                const std::array<StateField, B> &b) {
    std::array<StateField, A + B> r{};
    for (size_t i = 0; i < A; i++) r[i] = a[i];
    for (size_t i = 0; i < B; i++) r[A + i] = b[i];
    return r;
}
template <size_t A, size_t B, class... More>
constexpr auto sf_join(const std::array<StateField, A> &a, const std::array<StateField, B> &b, const More &...more) {
    return sf_join(sf_join(a, b), more...);
}

// A section read for a given version (its readers take the version as an
// argument): fields, checks and value records all see that version.
class StateVersionScope {
public:
    explicit StateVersionScope(int version);
    ~StateVersionScope();
    StateVersionScope(const StateVersionScope &) = delete;
    StateVersionScope &operator=(const StateVersionScope &) = delete;

private:
    int saved_;
};

// Whether v may be taken for the field (bounds and check); for tests and
// for readers that take a field by hand.
bool state_field_accepts(const StateField &f, int64_t v);
// Bytes of a variable of that cell.
int state_cell_bytes(StateCell c);
// The variable's element i as an integer, and a store into it (integer and
// bool kinds).
int64_t state_field_get(const StateField &f, int i);
void state_field_set(const StateField &f, int i, int64_t v);

// A section's table, for the list of the file's fields.
struct StateFieldTable {
    const char *section;      // where in the file: "globals", "display", ...
    const StateField *fields;
    int count;
};
// Every table of the file, in no particular order; *n gets their count.
const StateFieldTable *state_field_tables(int *n);
