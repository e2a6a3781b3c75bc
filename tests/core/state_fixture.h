// A cleared memory for the state-file tests, and files held in memory.
#pragma once

#include <cstdio>
#include <vector>

#include "core/state.h"
#include "display/disp_bitmap.h"
#include "display/menu_user.h"
#include "equations/eqn_state.h"
#include "matrix/solve_state.h"
#include "numbers/value_fixture.h"


class StateTest : public StorageTest {
protected:
    void SetUp() override {
        disp_set_size(2, 22);   // the bitmap lives on: sized before the leak count starts
        StorageTest::SetUp();
        state_memory_clear(0);
    }
    void TearDown() override {
        release_all();
        StorageTest::TearDown();
    }
    static void release_all() {
        state_memory_clear(0);
        stack_free_all();
        dir_free_all();
        val_drain_pools();
    }

    static std::vector<uint8_t> save() {
        std::FILE *f = std::tmpfile();
        state_set_stream(f);
        const bool ok = state_save_file();
        std::vector<uint8_t> bytes;
        if (ok) {
            const long n = std::ftell(f);
            bytes.resize(static_cast<size_t>(n));
            std::rewind(f);
            if (n > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        }
        std::fclose(f);
        state_set_stream(nullptr);
        return bytes;
    }

    struct LoadResult {
        bool ok, only_magic, too_new;
    };
    // Loads the bytes; a failure clears memory as start-up does.
    static LoadResult load(const std::vector<uint8_t> &bytes) {
        std::FILE *f = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        state_set_stream(f);
        LoadResult r{};
        r.ok = state_load_file(&r.only_magic, &r.too_new);
        std::fclose(f);
        state_set_stream(nullptr);
        if (!r.ok) state_memory_clear(r.too_new ? 2 : r.only_magic ? 0 : 1);
        return r;
    }
};
