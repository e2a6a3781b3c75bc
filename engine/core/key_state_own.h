// The writable view of the key and entry records.  Only their owners
// include this (key_*.cpp, entry.cpp, eng.cpp for the INPUT prompt) and the
// state file's reader, which restores the records in place; everyone else
// reads them through key_pending(), key_flags(), arg_entry(),
// number_entry(), input_prompt() and the like.
#pragma once

#include "core/eng.h"
#include "core/entry.h"
#include "core/keys.h"

inline PendingCommand &key_pending_own() { return keys_detail::pending; }
inline RepeatRecord &key_repeat_own() { return keys_detail::repeat; }
inline KeyFlags &key_flags_own() { return keys_detail::flags; }
inline PrgmTextLine &prgm_text_line_own() { return keys_detail::prgm_text; }
inline ArgEntryState &arg_entry_own() { return keys_detail::arg_entry; }
inline NumberEntry &number_entry_own() { return entry_detail::number; }
inline InputPrompt &input_prompt_own() { return eng_detail::input; }
