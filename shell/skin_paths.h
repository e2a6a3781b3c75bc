// Where skins, the keymap and the other front-end files live: the support
// folder ($XDG_DATA_HOME/Vornak, by default ~/.local/share/Vornak) for the
// user's files, and the resource folder for the shipped ones
// ("builtin_skins.txt", the built-in layouts and pictures, "keymap.txt").
#pragma once

#include <string>
#include <vector>

// The support folder from the two variables (either may be null); empty
// when neither gives an absolute folder.  A relative XDG_DATA_HOME is
// ignored, as the XDG rules ask.
std::string app_support_folder_path(const char *xdg_data_home, const char *home);
// The same from the process environment.
std::string app_support_folder_path();
// Creates the folder (and missing parents) with mode 0755; true when it then
// exists as a folder.
bool app_support_folder_ensure(const std::string &path);
// folder + "/" + name.
std::string app_support_file(const std::string &folder, const char *name);

// Where an installed program's files lie, relative to the folder holding
// the program (the install puts programs in bin/ and the rest under share/).
constexpr const char *APP_INSTALLED_RESOURCES = "../share/vornak/resources";
constexpr const char *APP_INSTALLED_DOCUMENTATION = "../share/doc/vornak/README.md";

// The shipped resource folder: env (VORNAK_RESOURCES) when it names a
// folder; else "resources" beside the program (a build tree); else the
// installed folder next to the program's bin/; else fallback (the source
// tree's, for a program run from a build that was never copied).
std::string app_resource_folder_from(const char *env, const std::string &program_folder, const std::string &fallback);
// The documentation the Help menu opens: the installed README next to the
// program's bin/, else fallback (the source tree's); empty when neither is
// a file.
std::string app_documentation_file_from(const std::string &program_folder, const std::string &fallback);

// The folders the skin loader searches; an empty one is not searched.
void skin_set_folders(const std::string &support_folder, const std::string &resource_folder);
const std::string &skin_support_folder();
const std::string &skin_resource_folder();

// Whether a name from outside can be used with suffix as a file name in the
// support folder: not empty, no "/", "\" or control character, not starting
// with "." (so neither ".." nor a hidden file), and short enough for the
// name with its suffix to be one file name.
bool app_file_name_is_safe(const char *name, const char *suffix);
// The same for a skin name (a download, the state record) with either of
// its two suffixes.
bool skin_name_is_safe(const char *name);

// The sort order of user skin names.
int skin_compare_names(const char *a, const char *b);

struct BuiltinSkin {
    std::string name;       // shown in the Skin menu
    std::string resource;   // file name of its layout and picture, without suffix
};

// The lines of "builtin_skins.txt" in the resource folder, in file order;
// a line with one token gives a name without resource (listed, not loadable).
std::vector<BuiltinSkin> skin_builtin_list();
// The first line's skin name, empty when there is none.
std::string skin_default_name();

// The user skins: names of the support folder's files ending in ".layout" in
// any case, without the suffix; at most 100, sorted.
std::vector<std::string> skin_user_names();

// The file of skin `name` with `suffix` (".layout" or ".gif"): the user's file
// first (unless builtin_only), whose suffix may be written in any case, then
// the built-in one.  Empty when neither exists or the name is not safe.
std::string skin_find_file(const char *name, const char *suffix, bool builtin_only);

// The user's own file of skin `name` with `suffix`, whose suffix may be
// written in any case; empty when there is none or the name is not safe.
std::string skin_user_file(const char *name, const char *suffix);

// The Skin menu's items after its three fixed ones.
struct SkinMenuItem {
    std::string title;      // empty for the separator
    bool separator;
    bool enabled;           // false for a built-in skin hidden by a user skin
    bool checked;           // the current skin
};
std::vector<SkinMenuItem> skin_menu_items(const char *current_name);
