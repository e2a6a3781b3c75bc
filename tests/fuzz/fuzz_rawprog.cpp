// Arbitrary bytes as a raw program file, imported into a fresh memory (from
// a file, as the user imports one, or with the caret swap of old state files
// when the first byte is odd) and exported again;
// the export is imported once more and must write the same bytes: what the
// reader stores, the writer keeps.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/eng_register.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "host/host_double.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "fuzz_target.h"

namespace {

struct Bytes {
    const uint8_t *data;
    size_t size, pos;
    static int read(void *c, uint8_t *b, int n) {
        Bytes *s = static_cast<Bytes *>(c);
        size_t take = s->size - s->pos < static_cast<size_t>(n) ? s->size - s->pos : static_cast<size_t>(n);
        if (take > 0) std::memcpy(b, s->data + s->pos, take);
        s->pos += take;
        return static_cast<int>(take);
    }
};

struct Out {
    std::vector<uint8_t> bytes;
    static int write(void *c, const uint8_t *b, int n) {
        static_cast<Out *>(c)->bytes.insert(static_cast<Out *>(c)->bytes.end(), b, b + n);
        return n;
    }
};

Directory home;

void fresh_home() {
    home = Directory{};
    home.id = 2;
    dir_register_id(2, &home);
    dir_set_current(&home);
    prog_set_loading(false);
}

void free_home() {
    for (int i = 0; i < home.program_capacity; i++) mem_free(home.programs[i].code);
    mem_free(home.programs);
    mem_free(home.labels);
    home = Directory{};
    dir_set_current(nullptr);
    dir_unregister_id(2);
    dir_free_id_table();
}

// The file the user picks goes through rawprog_import and its reader.
const std::string &raw_path() {
    static const std::string path = "/tmp/vornak_fuzz_rawprog_" + std::to_string(::getpid()) + ".raw";
    return path;
}

std::vector<uint8_t> import_and_export(const uint8_t *data, size_t size, bool swap_carets, bool from_file) {
    fresh_home();
    if (from_file) {
        std::FILE *f = std::fopen(raw_path().c_str(), "wb");
        if (f == nullptr) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
        rawprog_import(0, raw_path().c_str());
        std::remove(raw_path().c_str());
    } else {
        Bytes in{data, size, 0};
        RawSource source{Bytes::read, nullptr, &in};
        rawprog_import_from(&source, 0, swap_carets);
    }
    std::vector<int> all;
    for (int i = 0; i < home.program_count; i++) {
        all.push_back(i);
        rawprog_program_size(i);
    }
    char *names = rawprog_list_names();
    rawprog_free_names(names);
    Out out;
    RawSink sink{Out::write, &out};
    rawprog_export_to(&sink, static_cast<int>(all.size()), all.data());
    free_home();
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        eng_register_layers();   // as eng_init does first
        real_init_constants();
        eng_register_layers();   // what eng_init would install: equations are made and freed
        ready = true;
    }
    if (size > 200000) return 0;
    host_double_reset();   // messages of a failed import do not pile up
    std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
    flag_set(FLAG_DECIMAL_POINT);
    // The caret swap belongs to programs inside old state files, read from
    // memory; every other input arrives as a file.
    const bool swap = size > 0 && (data[0] & 1);
    std::vector<uint8_t> first = import_and_export(data, size, swap, !swap);
    std::vector<uint8_t> second = import_and_export(first.data(), first.size(), false, true);
    if (first != second) {
        for (auto v : {&first, &second}) {
            for (uint8_t b : *v) std::fprintf(stderr, "%02X ", b);
            std::fprintf(stderr, "\n");
        }
        std::abort();
    }
    dir_free_all();
    val_drain_pools();
    return 0;
}
