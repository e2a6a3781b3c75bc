// Run on an installed prefix: a program in its bin/ must find the shipped
// resources and the README under its share/, and those must load.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "skin_paths.h"

// Counted rather than ending the run, so that one run reports every failed check.
static int failures = 0;

static void check(bool ok, const std::string &what) {
    if (!ok) {
        std::fprintf(stderr, "install check: %s\n", what.c_str());
        failures++;
    }
}

// The absolute path with symbolic links and ".." resolved, or an empty string when the path does
// not exist. realpath allocates the buffer when given a null one, hence the free.
static std::string real(const std::string &path) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

static bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PREFIX\n", argv[0]);
        return 2;
    }
    const std::string prefix = real(argv[1]);
    const std::string bin = prefix + "/bin";
    const std::string resources = app_resource_folder_from(nullptr, bin, "");
    // Both sides have been through real(), so a result spelled bin/../share still compares equal
    // to the prefix's own path.
    check(!resources.empty() && real(resources) == prefix + "/share/vornak/resources",
          "resources found at \"" + resources + "\"");
    const std::string doc = app_documentation_file_from(bin, "");
    check(!doc.empty() && real(doc) == prefix + "/share/doc/vornak/README.md", "README found at \"" + doc + "\"");

    skin_set_folders("", resources);
    std::vector<BuiltinSkin> skins = skin_builtin_list();
    check(!skins.empty(), "no built-in skins listed");
    for (const BuiltinSkin &skin : skins) {
        // An entry that names no resource has no files to look for.
        if (skin.resource.empty()) continue;
        for (const char *suffix : {".layout", ".gif"}) {
            const std::string file = skin_find_file(skin.name.c_str(), suffix, true);
            // rfind from position 0 is a starts-with test: a skin file found anywhere outside the
            // installed prefix fails, even if it is readable.
            check(!file.empty() && real(file).rfind(prefix + "/share/vornak/resources/", 0) == 0,
                  "skin " + skin.name + suffix + " found at \"" + file + "\"");
        }
    }
    for (const char *name : {"keymap.txt", "squeak.wav", "tone0.wav", "tone9.wav"})
        check(exists(resources + "/" + name), std::string(name) + " missing");
    skin_set_folders("", "");
    // 1 means a failed check; 2 is kept for wrong usage.
    return failures == 0 ? 0 : 1;
}
