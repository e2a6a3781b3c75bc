// The fuzz targets that go through the file readers: a scratch folder made
// once per process, and the input written to a file in it.  The folder is
// in memory where the system offers a memory file system: every run writes
// and renames files, which a disk makes slow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string fuzz_scratch_folder() {
    static std::string folder;
    if (folder.empty()) {
        char in_memory[] = "/dev/shm/vornak-fuzz-XXXXXX";
        char on_disk[] = "/tmp/vornak-fuzz-XXXXXX";
        const char *name = mkdtemp(in_memory);
        if (name == nullptr) name = mkdtemp(on_disk);
        if (name == nullptr) std::abort();
        folder = name;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

inline void fuzz_write_file(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}
