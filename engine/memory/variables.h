// Named variables: those of the directories and the local variables that
// programs create for a subroutine level.
//
// A name is visible when it is found in this order: the locals from the
// newest (hidden ones excluded), the current directory and its parents up to
// HOME (each from its last variable to its first), then the directories of
// the "PATH" list of HOME.  A handle (DirSlot) is {directory id, index} for a
// directory variable and {-level, index among the locals} for a local; it stays
// valid only until the next change of the array it points into.
//
// Map of this header:
//   local variables
//   handles and lookup
//   storing and purging
//   hidden locals
//   parameter binding, catalogue categories
//   the object INDEX and the matrix editor work on; caret swap
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numbers/errors.h"
#include "memory/directory.h"

struct ListValue;
struct EqnNameList;

// ---- local variables --------------------------------------------------------------
using LocalVar = VarEntry;   // level = rtn_depth when made; flags bit 2 = hidden

constexpr int16_t VAR_FLAG_HIDDEN = 4;

// The locals of every subroutine level.  Written by the variables module
// only (and the state file's reader through local_vars_own()); everyone
// else reads them through the readers below.
struct LocalVarState {
    LocalVar *vars = nullptr;   // oldest first; each entry owns its value; none when count is 0
    int32_t count = 0;          // entries in use
    int32_t capacity = 0;       // entries allocated
};
namespace vars_detail { extern LocalVarState locals; }   // written by the variables module only

inline int32_t local_var_count() { return vars_detail::locals.count; }
inline int32_t local_var_capacity() { return vars_detail::locals.capacity; }
inline const LocalVar &local_var(int i) { return vars_detail::locals.vars[i]; }   // 0 the oldest

// Frees every local of the level and deeper (a level returns); ends EDITN
// on such a local first.
void var_drop_level_locals(int level);

// ---- the variable the matrix index holds ---------------------------------------------
// INDEX and EDITN work on one named variable.  Memory asks the matrix layer
// about it through these, installed at engine start; until then nothing is
// held, which is the truth before any command has run.
enum VarHold : uint8_t {
    VAR_HOLD_NONE = 0,
    VAR_HOLD_INDEXED = 1,   // INDEX has it
    VAR_HOLD_EDITED = 3,    // EDITN has it open
};
struct VarIndexHooks {
    // How the variable (dir id or minus the local level, name) is held.
    VarHold (*hold)(int32_t dir, const char *name, int length);
    // The index's current element, and setting it (row and column from 0).
    void (*position)(int32_t *row, int32_t *column);
    void (*set_position)(int32_t row, int32_t column);
};
void var_set_index_hooks(const VarIndexHooks &hooks);
const VarIndexHooks &var_index_hooks();

// ---- handles and lookup ----------------------------------------------------------------
struct UnitVarRef;
// Unit texts name variables too: the visible variable holding a real or a
// unit value (the unit layer's finder; other kinds count as absent).
bool var_unit_finder(const char *name, int length, UnitVarRef *out);
// Installs var_unit_finder as the units' finder (the engine's registration step).
void var_register();
DirSlot var_make_handle(int dir_or_minus_level, int index);
DirSlot var_resolve(const char *name, int length, bool skip_locals, bool current_only);
// The visible variable's value or none; *in_scope (may be none): a local or
// a variable of the current directory.
Value *var_find(const char *name, int length, bool *in_scope);
Value *var_find_nonlocal(const char *name, int length, bool *in_scope);
// The visible "REGS" (the numbered registers) or none: var_find's answer,
// kept between calls while dir_state().scope_generation and the current directory
// stay the same.
Value *var_find_regs();
void var_set_regs_cache_enabled(bool enabled);   // false: every call searches (tests compare the two)
Value *var_value_of_handle(const DirSlot &handle);   // none for index -1
void var_set_handle_value(const DirSlot &handle, Value *value);   // the old one is not released
bool var_handle_in_scope(const DirSlot &handle);
int var_handle_level(const DirSlot &handle);   // -1 for a directory variable
ListValue *var_find_path_list();               // HOME's "PATH" when it is a list

// ---- storing and purging ------------------------------------------------------------------
// Replaces a local or a variable of the current directory, else creates the
// variable there, or (as local) a local of the current level.  The value is
// handed over on success only; 11 for the matrix EDITN works on, 34.
ErrorCode var_store(const char *name, int length, Value *value, bool as_local, bool skip_locals);
// Replaces the visible variable, else creates it in HOME.
ErrorCode var_store_visible_or_home(const char *name, int length, Value *value);
bool var_reserve(int n);   // room in the current directory for n more
// 1 done or nothing to do, 0 refused.
int var_purge(const char *name, int length, bool search_parents, bool allow_directory,
              bool allow_locals);

// ---- hidden locals ("REF", "MAT", "STK") --------------------------------------------------------
DirSlot var_find_local_handle(const char *name, int length, bool all_levels);
Value *var_find_local(const char *name, int length, bool all_levels);
ErrorCode var_store_local(const char *name, int length, Value *value);   // 0 or 34
Value *var_remove_local(const char *name, int length);   // taken out: the caller owns it
ErrorCode var_store_ref_local(const Value *value);        // a duplicate becomes "REF"

// The equation of the "EQNS" list whose header names it, or none.
struct EqnRecord;
EqnRecord *var_find_named_equation(const char *name, int length);
// Whether the "EQNS" list holds a named equation, and their header names in
// list order.
bool var_any_named_eqn();
void var_collect_eqn_names(std::vector<std::string> *names);

// ---- local room, catalogue categories -----------------------------------------------------
// Room for n more locals, so that storing them cannot fail half-way.
bool var_reserve_locals(int n);
bool var_category_matches(int category, int kind);
bool var_any_in_category(int category);

// ---- the variable a view holds -----------------------------------------------------------
// The variable of directory dir (1 and up) or the visible local of level
// -dir (0 and down) with the name; none when there is none.
Value *var_find_held(int32_t dir_or_minus_level, const char *name, int length);

// Exchanges the character codes 30 and 94 in place; gives the length.
int alpha_swap_caret_chars(char *buffer, int length);

// The positions in the "EQNS" list of its named equations, in list order.
void var_collect_named_eqn_indices(std::vector<int> *indices);
