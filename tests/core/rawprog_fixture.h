// Program memory plus raw program code in and out of memory buffers.
#pragma once

#include <string>
#include <vector>

#include "core/program_fixture.h"
#include "core/rawprog.h"
#include "host/host_double.h"

struct MemorySink {
    std::vector<uint8_t> bytes;
    int fail_after = -1;   // >= 0: accept that many more bytes, then short writes
    static int write(void *context, const uint8_t *b, int n) {
        MemorySink *s = static_cast<MemorySink *>(context);
        int take = n;
        if (s->fail_after >= 0) {
            take = n < s->fail_after ? n : s->fail_after;
            s->fail_after -= take;
        }
        s->bytes.insert(s->bytes.end(), b, b + take);
        return take;
    }
    RawSink sink() { return RawSink{write, this}; }
};

struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    static int read(void *context, uint8_t *b, int n) {
        MemorySource *s = static_cast<MemorySource *>(context);
        size_t left = s->bytes.size() - s->pos;
        size_t take = left < static_cast<size_t>(n) ? left : static_cast<size_t>(n);
        std::memcpy(b, s->bytes.data() + s->pos, take);
        s->pos += take;
        return static_cast<int>(take);
    }
    RawSource source() { return RawSource{read, nullptr, this}; }
};

class RawProgTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        dir_set_current(&home);
        host_double_messages.clear();
        flag_set(FLAG_DECIMAL_POINT);
    }
    void TearDown() override {
        rawprog_free_pending_equations();
        dir_set_current(nullptr);
        ProgramTest::TearDown();
    }

    std::vector<uint8_t> export_program(int program) {
        MemorySink s;
        RawSink k = s.sink();
        EXPECT_TRUE(rawprog_encode_program(&k, program));
        return s.bytes;
    }
    std::vector<uint8_t> export_all() {
        std::vector<int> all;
        for (int i = 0; i < home.program_count; i++) all.push_back(i);
        MemorySink s;
        RawSink k = s.sink();
        EXPECT_TRUE(rawprog_export_to(&k, static_cast<int>(all.size()), all.data()));
        return s.bytes;
    }
    void import(const std::vector<uint8_t> &bytes, int count = 0) {
        MemorySource s;
        s.bytes = bytes;
        RawSource r = s.source();
        EXPECT_TRUE(rawprog_import_from(&r, count, false));
    }
    // Steps of a program up to (without) END.
    std::vector<Fetched> steps(int program) {
        std::vector<Fetched> out;
        ProgramPosition saved = prog_state().pos;
        prog_set_position(ProgramPosition{2, program, 0});
        int offset = 0;
        for (;;) {
            Fetched f = fetch(offset);
            if (f.command == CMD_END) break;
            out.push_back(f);
            offset = f.next;
        }
        prog_set_position(saved);
        return out;
    }
};

inline std::string hex(const std::vector<uint8_t> &b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}
