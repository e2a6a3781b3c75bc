// Arbitrary bytes as a state file: the load must succeed or fail cleanly,
// and a failed one leaves memory as memory clear makes it.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "display/disp_bitmap.h"
#include "numbers/directory.h"
#include "numbers/real.h"
#include "numbers/stack.h"
#include "numbers/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        real_init_constants();
        disp_set_size(2, 22);
        ready = true;
    }
    if (size > 1000000) return 0;
    state_memory_clear(0);
    // fmemopen refuses size 0; an empty file is a temporary one
    std::FILE *f = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : std::tmpfile();
    if (f == nullptr) return 0;
    state_stream = f;
    bool only_magic = false, too_new = false;
    const bool ok = state_load_file(&only_magic, &too_new);
    std::fclose(f);
    state_stream = nullptr;
    if (!ok) state_memory_clear(too_new ? 2 : only_magic ? 0 : 1);
    state_memory_clear(0);   // frees what a good load brought in
    stack_free_all();
    dir_free_all();
    val_drain_pools();
    return 0;
}
