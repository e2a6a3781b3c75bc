/*
 * Lists, names, creates, copies, renames and removes state files, keeping nothing in memory
 * between calls. states_list reads the folder afresh each time; states_exists searches its result,
 * and states_duplicate_name and states_rename depend on that answer. Renaming and removing get
 * their paths from app_state_file_path, where an empty string means the name was refused. Failures
 * come back as false or an empty result, and a new file whose writing fails is deleted again.
 */
#include "state_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "state_record.h"

static const char SUFFIX[] = ".vnx";

static bool has_suffix(const std::string &file) {
    // The length must exceed four, so a file called just ".vnx" has no name left and does not
    // count.
    return file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, SUFFIX) == 0;
}

std::vector<std::string> states_list(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (struct dirent *entry = readdir(dir)) {
        std::string file = entry->d_name;
        if (!has_suffix(file)) continue;
        std::string name = file.substr(0, file.size() - 4);
        if (!app_state_name_is_safe(name.c_str())) continue;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is listed, while a folder named
        // "x.vnx" is not.
        if (stat((folder + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        // Names equal but for case fall back to a plain comparison, which keeps their order the
        // same from call to call.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool states_exists(const std::string &folder, const std::string &name) {
    for (const std::string &s : states_list(folder))
        if (strcasecmp(s.c_str(), name.c_str()) == 0) return true;
    return false;
}

StateNameCheck states_check_name(const std::string &folder, const std::string &name,
                                 const std::vector<std::string> &existing) {
    // c_str() stops at the first NUL, so an embedded one has to be looked for in the std::string
    // itself; the name check would see only the part before it.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        !app_state_name_is_safe(name.c_str()))
        return STATE_NAME_INVALID;
    // The engine writes "<path>.<16 digits>.crash" first: that must fit too.
    if (folder.size() + 1 + name.size() + std::strlen(".vnx.0000000000000000.crash") >= PATH_MAX)
        return STATE_NAME_INVALID;
    for (const std::string &other : existing)
        if (strcasecmp(other.c_str(), name.c_str()) == 0) return STATE_NAME_IN_USE;
    return STATE_NAME_OK;
}

static bool ends_with_ignoring_case(const std::string &text, const char *end) {
    size_t n = std::strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

std::string states_duplicate_name(const std::string &folder, const std::string &name) {
    std::string base = name;
    long copy = 0;
    if (base.size() > 5 && ends_with_ignoring_case(base, " copy")) {
        base.resize(base.size() - 5);
        // A bare " copy" counts as number 1, so the first name tried is number 2.
        copy = 1;
    } else if (base.size() > 7) {
        // A trailing " copy N": digits back from the end, then " copy ".
        long number = 0, scale = 1;
        for (size_t i = base.size(); i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9'; i--) {
            if (scale > 100000000) break;   // more digits than any copy number
            // Digits arrive from the right: for "Work copy 12", 2 * 1 and then 1 * 10 make 12. "
            // copy " is found before the 1, the base becomes "Work" and the first try is "Work
            // copy 13".
            number += (base[i - 1] - '0') * scale;
            scale *= 10;
            size_t digits_start = i - 1;
            if (digits_start >= 6 && strncasecmp(base.c_str() + digits_start - 6, " copy ", 6) == 0) {
                base.resize(digits_start - 6);
                copy = number;
                break;
            }
        }
    }
    // Bounded: a folder cannot hold that many copies of one state.
    for (long tries = 0; tries < 100000; tries++, copy++) {
        char suffix[32];
        if (copy == 0) std::snprintf(suffix, sizeof suffix, " copy");
        else std::snprintf(suffix, sizeof suffix, " copy %ld", copy + 1);
        std::string candidate = base + suffix;
        // The empty list limits this check to form and length; names in use are tested on the next
        // line. A name refused here ends the search, as higher numbers never make it shorter.
        if (states_check_name(folder, candidate, {}) != STATE_NAME_OK) return std::string();
        if (!states_exists(folder, candidate)) return candidate;
    }
    return std::string();
}

std::string states_import_name(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (has_suffix(name)) name.resize(name.size() - 4);
    return name;
}

bool states_create_empty(const std::string &path) {
    if (path.empty()) return false;
    // O_EXCL makes the existence test and the creation one step, so an existing file is never
    // opened.
    int fd = io_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = io_write(fd, "knVr", 4) == 4;
    // io_close stands first in the condition so that it also runs after a short write.
    ok = io_close(fd) == 0 && ok;
    if (!ok) io_unlink(path.c_str());
    return ok;
}

bool states_same_file(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    // Device and inode together identify a file, whatever the spelling of its path or the links to
    // it. A path that does not exist gives false, which lets states_copy_file make a new target.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool states_copy_file(const std::string &from, const std::string &to) {
    if (from.empty() || to.empty() || states_same_file(from, to)) return false;
    FILE *in = io_fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    // Being in the target's folder keeps the later rename within one file system.
    std::string temp = to + ".XXXXXX";
    int fd = io_mkstemp(temp.data());
    if (fd < 0) {
        io_fclose(in);
        return false;
    }
    FILE *out = io_fdopen(fd, "wb");
    if (out == nullptr) {
        io_close(fd);
        io_unlink(temp.c_str());
        io_fclose(in);
        return false;
    }
    char block[1024];
    bool ok = true;
    for (;;) {
        size_t n = io_fread(block, 1, sizeof block, in);
        if (n == 0) break;
        if (io_fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    // A read of 0 bytes means either the end or an error, and only io_ferror tells them apart.
    // Flushing and syncing before the rename keep a partly written copy from taking the target's
    // name.
    ok = ok && !io_ferror(in) && io_fflush(out) == 0 && io_fsync(fileno(out)) == 0;
    io_fclose(in);
    // mkstemp makes the file private; a state is an ordinary file.
    ok = ok && io_fchmod(fileno(out), 0644) == 0;
    ok = io_fclose(out) == 0 && ok;
    ok = ok && io_rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) io_unlink(temp.c_str());
    return ok;
}

bool states_rename(const std::string &folder, const std::string &from, const std::string &to) {
    std::string source = app_state_file_path(folder, from.c_str());
    std::string target = app_state_file_path(folder, to.c_str());
    // The test ignores case, so changing only the case of an existing state's name is refused too.
    if (source.empty() || target.empty() || states_exists(folder, to)) return false;
    return io_rename(source.c_str(), target.c_str()) == 0;
}

bool states_remove(const std::string &folder, const std::string &name) {
    std::string path = app_state_file_path(folder, name.c_str());
    return !path.empty() && io_remove(path.c_str()) == 0;
}
