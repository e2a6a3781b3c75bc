// The entry point libFuzzer calls with each input; every fuzz target defines
// it, and declares it here first so that a misspelt definition is caught.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
