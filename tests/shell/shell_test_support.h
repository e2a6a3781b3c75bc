// Helpers for the front-end tests: a captured log and a scratch folder.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_diag.h"

// Collects shell_diag messages while it lives.
struct CapturedLog {
    std::vector<std::string> messages;
    CapturedLog() {
        // The sink holds this object's address, so the object must stay where it was built; a copy
        // would collect nothing of its own.
        shell_diag_set_sink([this](const std::string &m) { messages.push_back(m); });
    }
    // No earlier sink is put back, so the lives of two captures must not overlap.
    ~CapturedLog() { shell_diag_set_sink(nullptr); }
};

// A temporary folder, removed with its contents at the end.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        // A writable array, since mkdtemp replaces the X's in place and returns a pointer to this
        // same buffer; path copies it before the buffer goes.
        char name[] = "/tmp/vornak-shell-XXXXXX";
        const char *made = mkdtemp(name);
        path = made != nullptr ? made : "";
    }
    ~ScratchFolder() {
        // An empty path means that mkdtemp failed and there is nothing to remove.
        if (!path.empty()) (void)std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes can be read back
        // at once.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
};

// The names in a folder (not "." and ".."), sorted.
inline std::vector<std::string> folder_files(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (struct dirent *e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

inline bool path_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shell_resource(const char *name) {
    return std::string(VORNAK_TEST_DATA) + "/../../shell/resources/" + name;
}
