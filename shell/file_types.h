// File panels' formats and the program export's names, without a toolkit.
#pragma once

#include <string>
#include <vector>

// One entry of a types string "Label;ext;Label;ext...": "*" means any file.
struct FileType {
    std::string label;
    std::string extension;
};
// Pairs while both halves exist; a trailing lone label is ignored.
std::vector<FileType> file_types_parse(const std::string &types);

// The name with the selected format's extension: unchanged for "*" or when
// it already ends in "." and the extension in any case.
std::string file_types_append_suffix(const std::string &name, const std::string &extension);

// Paths handed to the engine's file functions are kept below this many
// bytes; a longer one is refused, never cut (a cut path names another file).
constexpr size_t FILE_PATH_MAX = 1024;
bool file_path_fits(const std::string &path);

// The entries of the engine's program name list (a 4-byte count, high byte
// first, then NUL-terminated entries); none for a null list.
std::vector<std::string> program_names_parse(const char *list);

// The export's proposed file name for the first chosen program's entry:
// the text inside its first pair of double quotes with line feeds, "/" and
// ":" as "_", else "Untitled".
std::string program_export_default_name(const std::string &entry);
