// Arbitrary text as a link on a web page of skins: which addresses name a
// skin, and the file name its percent-encoded name decodes to.  Whatever the
// page holds, a name that is accepted must be one plain file in the support
// folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "skin_download.h"
#include "fuzz_target.h"

static void check_file_name(const std::string &encoded) {
    std::optional<std::string> name = skin_download_file_name(encoded);
    if (!name) return;
    if (name->empty() || *name == "." || *name == "..") __builtin_trap();
    for (char c : *name)
        if (c == '/' || c == '\\' || c == '\0') __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    check_file_name(text);
    std::optional<SkinUrlPair> pair = skin_url_pair(text);
    if (pair) {
        if (pair->gif.empty() || pair->layout.empty()) __builtin_trap();
        check_file_name(pair->name);
    }
    return 0;
}
