// Writing and reading a section's table of fields.
#include "core/state_fields.h"

#include <cstring>

#include "core/state.h"
#include "core/state_session_own.h"
#include "core/state_try.h"
#include "memory/variables.h"
#include "numbers/value.h"

// Moves a section's variables to and from the state file by walking a table of field entries in
// order. The writer emits the entries held by the current version. The reader takes the version
// from the session and, for each entry, either reads the field, gives it its older-file default or
// leaves it alone. Integer and bool fields pass through int64_t, so the width in the file and the
// width of the variable are chosen separately. Table order matters: a text field relies on its
// length variable having been filled by an earlier entry.
int state_cell_bytes(StateCell c) {
    switch (c) {
    case SC_BOOL: return static_cast<int>(sizeof(bool));
    case SC_I8:
    case SC_U8: return 1;
    case SC_I16:
    case SC_U16: return 2;
    case SC_I32:
    case SC_U32: return 4;
    default: return 8;
    }
}

namespace {

bool is_integer(StateFieldKind k) {
    return k == SF_BOOL || k == SF_BYTE || k == SF_SHORT || k == SF_INT32 || k == SF_INT64;
}

// The kind sets the width in the file, and the casts keep only the low bits: 300 sent as SF_BYTE
// goes out as 44. Nothing here checks the range.
bool write_integer(StateFieldKind k, int64_t v) {
    switch (k) {
    case SF_BOOL: return state_write_bool(v != 0);
    case SF_BYTE: return state_write_byte(static_cast<char>(v));
    case SF_SHORT: return state_write_short(static_cast<int16_t>(v));
    case SF_INT32: return state_write_int(static_cast<int32_t>(v));
    default: return state_write_int64(v);
    }
}

bool read_integer(StateFieldKind k, int64_t *v) {
    switch (k) {
    case SF_BOOL: {
        bool b;
        W(state_read_bool(&b));
        *v = b ? 1 : 0;
        return true;
    }
    // The signed char cast gives the same result whether or not plain char is signed: byte 0xFF
    // becomes -1. Bounds are tested against that -1, even if the variable is an SC_U8 that would
    // then store 255.
    case SF_BYTE: {
        char c;
        W(state_read_byte(&c));
        *v = static_cast<signed char>(c);
        return true;
    }
    case SF_SHORT: {
        int16_t s;
        W(state_read_short(&s));
        *v = s;
        return true;
    }
    case SF_INT32: {
        int32_t n;
        W(state_read_int(&n));
        *v = n;
        return true;
    }
    default:
        return state_read_int64(v);
    }
}

// The defaults of a field the file does not hold.
void take_older(const StateField &f) {
    if (f.at == nullptr || !f.loaded) return;
    switch (f.kind) {
    // These kinds have no default here, so their variables keep what they held before the load,
    // and a step is not run.
    case SF_REAL:
    case SF_CUSTOM:
    case SF_STEP:
        return;
    case SF_BYTES:
    case SF_TEXT:
        // A capacity set by clears() wins over size, so the whole variable is zeroed and not just
        // the part that travels.
        std::memset(f.at, 0, static_cast<size_t>(f.capacity > 0 ? f.capacity : f.size));
        return;
    case SF_ARG:
        *static_cast<CommandArg *>(f.at) = CommandArg{};
        return;
    case SF_VALUE: {
        Value **v = static_cast<Value **>(f.at);
        val_free(*v);
        *v = nullptr;
        return;
    }
    default:
        for (int i = 0; i < f.count; i++) state_field_set(f, i, f.older);
        return;
    }
}

bool write_field(const StateField &f) {
    if (is_integer(f.kind)) {
        // A reserved field has no variable, so its fixed value is written to keep the later fields
        // at their places.
        for (int i = 0; i < f.count; i++) W(write_integer(f.kind, f.at ? state_field_get(f, i) : f.older));
        return true;
    }
    switch (f.kind) {
    case SF_REAL:
        for (int i = 0; i < f.count; i++) W(state_write_real(static_cast<const CalcReal *>(f.at)[i]));
        return true;
    case SF_BYTES:
        return state_write_bytes(f.at, f.size);
    case SF_TEXT:
        // the length field was written just before, whatever it holds
        return *f.length >= 0 && *f.length <= f.size && state_write_bytes(f.at, *f.length);
    case SF_ARG:
        return state_write_arg(*static_cast<const CommandArg *>(f.at));
    case SF_VALUE:
        return state_write_value(*static_cast<Value *const *>(f.at));
    case SF_CUSTOM:
        return f.write(f);
    default:   // SF_STEP
        return f.write == nullptr || f.write(f);
    }
}

void swap_old_carets(const StateField &f) {
    // The session's version decides, so a StateVersionScope in force applies here too. Must run
    // after the bytes are in the variable.
    if (!f.old_carets || state_session().version >= STATE_VERSION_CARET_SWAP) return;
    alpha_swap_caret_chars(static_cast<char *>(f.at), f.length != nullptr ? *f.length : f.size);
}

bool read_field(const StateField &f) {
    if (is_integer(f.kind)) {
        for (int i = 0; i < f.count; i++) {
            int64_t v;
            W(read_integer(f.kind, &v));
            // The value has already been consumed from the stream, so dropping it here keeps the
            // next field aligned.
            if (!f.loaded) continue;
            if (!state_field_accepts(f, v)) return false;
            state_field_set(f, i, v);
        }
        return true;
    }
    switch (f.kind) {
    case SF_REAL:
        for (int i = 0; i < f.count; i++) W(state_read_real(static_cast<CalcReal *>(f.at) + i));
        return true;
    case SF_BYTES:
        if (f.capacity > 0) std::memset(f.at, 0, static_cast<size_t>(f.capacity));
        W(state_read_bytes(f.at, f.size));
        swap_old_carets(f);
        return true;
    case SF_TEXT:
        // Clearing first leaves zeros after a text shorter than the variable.
        if (f.capacity > 0) std::memset(f.at, 0, static_cast<size_t>(f.capacity));
        // The length came from the file, so it is checked before it is used as a byte count; a
        // negative one or one above size fails the read.
        W(*f.length >= 0 && *f.length <= f.size && state_read_bytes(f.at, *f.length));
        swap_old_carets(f);
        return true;
    case SF_ARG:
        return state_read_arg(static_cast<CommandArg *>(f.at));
    case SF_VALUE: {
        Value **v = static_cast<Value **>(f.at);
        // The old value is released and the pointer nulled before reading, so a failed read cannot
        // leave it pointing at freed memory.
        val_free(*v);
        *v = nullptr;
        return state_read_value(v);
    }
    default:   // SF_CUSTOM, SF_STEP
        return f.read(f);
    }
}

}  // namespace

// Both bounds are inclusive: range(0, 2) takes 0, 1 and 2 and refuses -1 and 3. The extra check
// runs only on values within the bounds.
bool state_field_accepts(const StateField &f, int64_t v) {
    if (f.bounded && (v < f.lo || v > f.hi)) return false;
    return f.check == nullptr || f.check(v);
}

int64_t state_field_get(const StateField &f, int i) {
    // The step is the variable's width, not the file's: element 3 of an SC_I16 row lies 6 bytes
    // in.
    const char *p = static_cast<const char *>(f.at) + static_cast<ptrdiff_t>(i) * state_cell_bytes(f.cell);
    switch (f.cell) {
    case SC_BOOL: return *reinterpret_cast<const bool *>(p) ? 1 : 0;
    case SC_I8: return *reinterpret_cast<const int8_t *>(p);
    case SC_U8: return *reinterpret_cast<const uint8_t *>(p);
    case SC_I16: return *reinterpret_cast<const int16_t *>(p);
    case SC_U16: return *reinterpret_cast<const uint16_t *>(p);
    case SC_I32: return *reinterpret_cast<const int32_t *>(p);
    case SC_U32: return *reinterpret_cast<const uint32_t *>(p);
    default: return *reinterpret_cast<const int64_t *>(p);
    }
}

void state_field_set(const StateField &f, int i, int64_t v) {
    char *p = static_cast<char *>(f.at) + static_cast<ptrdiff_t>(i) * state_cell_bytes(f.cell);
    switch (f.cell) {
    case SC_BOOL: *reinterpret_cast<bool *>(p) = v != 0; return;
    case SC_I8: *reinterpret_cast<int8_t *>(p) = static_cast<int8_t>(v); return;
    case SC_U8: *reinterpret_cast<uint8_t *>(p) = static_cast<uint8_t>(v); return;
    case SC_I16: *reinterpret_cast<int16_t *>(p) = static_cast<int16_t>(v); return;
    case SC_U16: *reinterpret_cast<uint16_t *>(p) = static_cast<uint16_t>(v); return;
    case SC_I32: *reinterpret_cast<int32_t *>(p) = static_cast<int32_t>(v); return;
    case SC_U32: *reinterpret_cast<uint32_t *>(p) = static_cast<uint32_t>(v); return;
    default: *reinterpret_cast<int64_t *>(p) = v; return;
    }
}

bool state_write_fields(const StateField *fields, int n) {
    for (int i = 0; i < n; i++)
        if (fields[i].in_file(STATE_VERSION_CURRENT)) W(write_field(fields[i]));
    return true;
}

bool state_read_fields(const StateField *fields, int n) {
    const int version = state_session().version;
    for (int i = 0; i < n; i++) {
        const StateField &f = fields[i];
        // With since 19 and kept_below 15, version 19 reads the field, 15 to 18 take the default
        // and 14 leaves the variable alone. A field missing because the file is at or past its
        // before version is also left alone.
        if (f.in_file(version)) {
            W(read_field(f));
        } else if (f.since != 0 && version < f.since && version >= f.kept_below) {
            take_older(f);
        }
    }
    return true;
}

// The old version is saved in the initializer, before the body overwrites it, so nested scopes
// unwind to the right one.
StateVersionScope::StateVersionScope(int version) : saved_(state_session().version) { state_session_own().version = version; }
StateVersionScope::~StateVersionScope() { state_session_own().version = saved_; }
