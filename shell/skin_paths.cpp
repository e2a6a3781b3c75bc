// Support and resource folders, the built-in skin list and the user skins.
#include "skin_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

// Both folders stay empty until skin_set_folders runs, and an empty folder makes the lookups below
// return nothing instead of touching the file system's root.
static std::string support_folder;
static std::string resource_folder;

// Counted while the folder is being read, before sorting: past 100 skins, the names kept are the
// ones readdir delivers first, not the first in sorted order.
static constexpr size_t SKIN_USER_MAX = 100;
static constexpr const char *BUILTIN_LIST_FILE = "builtin_skins.txt";

// Only a value starting with "/" counts, so an unset, empty or relative XDG_DATA_HOME falls
// through to HOME: "/home/a" gives "/home/a/.local/share/Vornak". Nothing is created here; that is
// app_support_folder_ensure's work.
std::string app_support_folder_path(const char *xdg_data_home, const char *home) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/Vornak";
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Vornak";
    return std::string();
}

std::string app_support_folder_path() {
    return app_support_folder_path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// stat follows symbolic links, so a link to a folder passes as a folder.
static bool is_folder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static bool is_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An env that names no existing folder is passed over like an unset one. The fallback is returned
// without a check, so a caller may get a folder that does not exist.
std::string app_resource_folder_from(const char *env, const std::string &program_folder, const std::string &fallback) {
    if (env != nullptr && env[0] != 0 && is_folder(env)) return env;
    if (!program_folder.empty()) {
        const std::string beside = program_folder + "/resources";
        if (is_folder(beside)) return beside;
        const std::string installed = program_folder + "/" + APP_INSTALLED_RESOURCES;
        if (is_folder(installed)) return installed;
    }
    return fallback;
}

std::string app_documentation_file_from(const std::string &program_folder, const std::string &fallback) {
    if (!program_folder.empty()) {
        const std::string installed = program_folder + "/" + APP_INSTALLED_DOCUMENTATION;
        if (is_file(installed)) return installed;
    }
    // Unlike the resource folder's fallback, this one is tested, so a non-empty result named a
    // regular file at the time of the call.
    return is_file(fallback) ? fallback : std::string();
}

bool app_support_folder_ensure(const std::string &path) {
    if (path.empty()) return false;
    if (is_folder(path)) return true;
    // Parents first: ~/.local/share may not exist yet on a new account.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // The search starts at index 1 to skip the root's slash. "/home/a/.local/share/Vornak"
        // yields "/home", "/home/a", "/home/a/.local" and "/home/a/.local/share"; the last
        // component is made after the loop.
        std::string parent = path.substr(0, slash);
        // EEXIST is tolerated because another process may create the folder between the test and
        // mkdir.
        if (!is_folder(parent) && mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // mkdir also reports EEXIST when a plain file has that name, so only this last test proves
    // that a folder is there.
    return is_folder(path);
}

std::string app_support_file(const std::string &folder, const char *name) {
    // Without this, an empty folder would turn into "/name", a path in the root folder.
    if (folder.empty()) return std::string();
    return folder + "/" + name;
}

// Neither folder is checked or cached from: the skin list and the user files are read afresh on
// each call, so new folders count from the next lookup.
void skin_set_folders(const std::string &support, const std::string &resources) {
    support_folder = support;
    resource_folder = resources;
}

const std::string &skin_support_folder() { return support_folder; }
const std::string &skin_resource_folder() { return resource_folder; }

bool app_file_name_is_safe(const char *name, const char *suffix) {
    if (name == nullptr || name[0] == 0 || name[0] == '.') return false;
    size_t length = 0;
    for (const char *p = name; *p != 0; p++, length++) {
        // The cast keeps bytes from 128 up positive. Where char is signed they would be below 32,
        // and names with UTF-8 letters would be refused.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 32 || c == 127) return false;
    }
    // Room for the suffix within one file name (255 bytes).
    return length <= 255 - std::strlen(suffix);
}

// The longest suffix of a skin's two files.
bool skin_name_is_safe(const char *name) { return app_file_name_is_safe(name, ".layout"); }

int skin_compare_names(const char *a, const char *b) { return strcasecmp(a, b); }

static bool ends_with_ignoring_case(const std::string &text, const char *suffix) {
    size_t n = std::strlen(suffix);
    // The size test comes first, since a shorter text would put the pointer before its start.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<BuiltinSkin> skin_builtin_list() {
    std::vector<BuiltinSkin> list;
    if (resource_folder.empty()) return list;
    FILE *file = std::fopen(app_support_file(resource_folder, BUILTIN_LIST_FILE).c_str(), "rb");
    if (file == nullptr) return list;
    std::string line;
    int c;
    do {
        c = std::fgetc(file);
        // Either line-end character closes a line. A CR LF pair therefore closes an extra empty
        // line, which has no tokens and adds nothing; EOF closes a last line that lacks a
        // terminator.
        if (c != EOF && c != '\n' && c != '\r') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        std::vector<std::string> tokens;
        // Stops after two tokens and ignores the rest of the line: "Foo foo_file extra" gives name
        // "Foo" and resource "foo_file". Trailing blanks leave i equal to start, so no empty token
        // is stored.
        for (size_t i = 0; i < line.size() && tokens.size() < 2;) {
            while (i < line.size() && is_blank(line[i])) i++;
            size_t start = i;
            while (i < line.size() && !is_blank(line[i])) i++;
            if (i > start) tokens.push_back(line.substr(start, i - start));
        }
        // With one token the resource stays empty, which skin_find_file later refuses as an unsafe
        // name.
        if (!tokens.empty()) list.push_back({tokens[0], tokens.size() > 1 ? tokens[1] : std::string()});
        line.clear();
    } while (c != EOF);
    std::fclose(file);
    return list;
}

std::string skin_default_name() {
    std::vector<BuiltinSkin> list = skin_builtin_list();
    return list.empty() ? std::string() : list.front().name;
}

// Calls visit with the name of every entry of the support folder.
template <typename Visit> static void for_each_user_file(Visit visit) {
    if (support_folder.empty()) return;
    DIR *dir = opendir(support_folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent *entry = readdir(dir)) {
        // visit returns false to end the walk early. It also sees "." and "..", so each visitor
        // must filter for itself. The name is copied because a later readdir may overwrite the
        // entry.
        if (!visit(std::string(entry->d_name))) break;
    }
    closedir(dir);
}

std::vector<std::string> skin_user_names() {
    std::vector<std::string> names;
    for_each_user_file([&](const std::string &file) {
        // 7 is the length of ".layout". The name is cut before the suffix is tested, hence the
        // guard for shorter file names; a file called just ".layout" leaves an empty name, which
        // skin_name_is_safe refuses.
        std::string name = file.substr(0, file.size() >= 7 ? file.size() - 7 : 0);
        if (ends_with_ignoring_case(file, ".layout") && skin_name_is_safe(name.c_str())) {
            names.push_back(name);
            if (names.size() == SKIN_USER_MAX) return false;
        }
        return true;
    });
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return skin_compare_names(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

static bool is_regular_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The user's file: the exact name first, then one whose suffix differs in
// case (the listing shows "Foo.LAYOUT" as Foo, so Foo must open it).
static std::string user_file(const char *name, const char *suffix) {
    // name must already have passed skin_name_is_safe; both callers check it, and nothing here
    // stops a "/" from leading out of the folder.
    std::string exact = name + std::string(suffix);
    std::string path = app_support_file(support_folder, exact.c_str());
    if (is_regular_file(path)) return path;
    std::string found;
    size_t name_length = std::strlen(name);
    for_each_user_file([&](const std::string &file) {
        // Only the suffix ignores case: "Foo" with ".gif" finds "Foo.GIF" but not "foo.gif". Equal
        // sizes make sure that the text after the name is as long as the suffix.
        if (file.size() == exact.size() && file.compare(0, name_length, name) == 0 &&
            strcasecmp(file.c_str() + name_length, suffix) == 0 &&
            is_regular_file(app_support_file(support_folder, file.c_str()))) {
            found = app_support_file(support_folder, file.c_str());
            return false;
        }
        return true;
    });
    return found;
}

std::string skin_user_file(const char *name, const char *suffix) {
    if (!skin_name_is_safe(name) || support_folder.empty()) return std::string();
    return user_file(name, suffix);
}

std::string skin_find_file(const char *name, const char *suffix, bool builtin_only) {
    if (!skin_name_is_safe(name)) return std::string();
    // Each suffix is searched on its own. When the support folder holds Foo.layout but no Foo.gif,
    // a request for ".gif" goes on to the built-in Foo.
    if (!builtin_only && !support_folder.empty()) {
        std::string path = user_file(name, suffix);
        if (!path.empty()) return path;
    }
    for (const BuiltinSkin &skin : skin_builtin_list()) {
        if (strcasecmp(skin.name.c_str(), name) != 0) continue;
        // The first matching line decides, loadable or not.
        if (!skin_name_is_safe(skin.resource.c_str())) return std::string();
        // Here the suffix must match exactly as passed; the any-case search is for user files
        // only.
        std::string path = app_support_file(resource_folder, (skin.resource + suffix).c_str());
        return is_regular_file(path) ? path : std::string();
    }
    return std::string();
}

std::vector<SkinMenuItem> skin_menu_items(const char *current_name) {
    std::vector<SkinMenuItem> items;
    std::vector<std::string> users = skin_user_names();
    for (const BuiltinSkin &skin : skin_builtin_list()) {
        // A user skin with the same name, ignoring case, disables the built-in item and takes its
        // check mark: with built-in "Foo", user "foo" and current "FOO", only the user item is
        // checked.
        bool hidden = std::any_of(users.begin(), users.end(), [&](const std::string &user) {
            return strcasecmp(user.c_str(), skin.name.c_str()) == 0;
        });
        bool current = strcasecmp(skin.name.c_str(), current_name) == 0;
        items.push_back({skin.name, false, !hidden, !hidden && current});
    }
    // The separator appears only when user skins follow it.
    if (!users.empty()) {
        items.push_back({std::string(), true, false, false});
        for (const std::string &user : users)
            items.push_back({user, false, true, strcasecmp(user.c_str(), current_name) == 0});
    }
    return items;
}
