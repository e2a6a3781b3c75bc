// The named states: one engine state file "<name>.vnx" each in the support
// folder.  What the States window does to them, without the window.  Names
// are compared without regard to case everywhere (two states may not differ
// in case alone), and a file whose suffix is written in capitals is found
// under its name.
#pragma once

#include <string>
#include <vector>

// The states in the folder, sorted without regard to case: the names of
// the files ending in ".vnx" in any case, without that suffix.  Names that
// could not be used as a state name are left out.
std::vector<std::string> states_list(const std::string &folder);

// Whether a state of that name exists (any case of name and suffix).
bool states_exists(const std::string &folder, const std::string &name);

enum StateNameCheck { STATE_NAME_OK, STATE_NAME_INVALID, STATE_NAME_IN_USE };
// A name typed for New or Rename: invalid when empty, with "/" or a control
// character, starting with ".", or when its file's path would not fit;
// in use when it equals one of `existing` without regard to case.
StateNameCheck states_check_name(const std::string &folder, const std::string &name,
                                 const std::vector<std::string> &existing);

// The name for a duplicate of `name`: "Work" gives "Work copy", then
// "Work copy 2", ...; "Work copy" and "Work copy 7" count on from their
// number.  The first that does not exist; empty when none fits.
std::string states_duplicate_name(const std::string &folder, const std::string &name);

// The state's name from a file being imported: its last path component,
// without a final ".vnx" in any case (when something is left before it).
std::string states_import_name(const std::string &path);

// A new, cleared state: a file holding only the engine's magic.  Never
// replaces an existing file.  False when it could not be made.
bool states_create_empty(const std::string &path);

// Copies a state file through a temporary file beside the target, renamed
// over it once complete: a failure leaves the target as it was.  Refuses a
// source and target that are one file (the copy would be empty).
bool states_copy_file(const std::string &from, const std::string &to);

// Whether two paths name one existing file.
bool states_same_file(const std::string &a, const std::string &b);

// Renames the state's file; false when the new name exists or the rename
// failed.
bool states_rename(const std::string &folder, const std::string &from, const std::string &to);
// Removes the state's file.
bool states_remove(const std::string &folder, const std::string &name);
