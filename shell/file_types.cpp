/*
 * Plain string helpers that split type and program lists into entries, complete and limit file
 * names, and derive an export name, sharing no state.
 */
#include "file_types.h"

#include <cctype>
#include <cstdint>
#include <cstring>

std::vector<FileType> file_types_parse(const std::string &types) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t semi = types.find(';', start);
        // Empty parts are kept so that labels and extensions stay paired: "A;;B;txt" gives A with
        // an empty extension, then B with txt.
        parts.push_back(types.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    std::vector<FileType> list;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) list.push_back({parts[i], parts[i + 1]});
    return list;
}

static std::string lower(const std::string &text) {
    std::string out = text;
    // tolower is undefined for negative values, which bytes above 127 can be as plain char.
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string file_types_append_suffix(const std::string &name, const std::string &extension) {
    if (extension == "*") return name;
    const std::string end = "." + lower(extension);
    const std::string low = lower(name);
    // The size test comes first, as the subtraction would wrap for a name shorter than the ending.
    if (low.size() >= end.size() && low.compare(low.size() - end.size(), end.size(), end) == 0) return name;
    return name + "." + extension;
}

bool file_path_fits(const std::string &path) { return !path.empty() && path.size() < FILE_PATH_MAX; }

std::vector<std::string> program_names_parse(const char *list) {
    std::vector<std::string> names;
    if (list == nullptr) return names;
    const auto *b = reinterpret_cast<const uint8_t *>(list);
    // Bytes 0, 0, 1, 2 give 258; the list must really hold that many entries.
    uint32_t count = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    const char *at = list + 4;
    for (uint32_t i = 0; i < count; i++) {
        names.emplace_back(at);
        at += names.back().size() + 1;
    }
    return names;
}

std::string program_export_default_name(const std::string &entry) {
    if (entry.empty() || entry[0] != '"') return "Untitled";
    // An empty pair of quotes closes at 1 and yields an empty name, not "Untitled".
    size_t close = entry.find('"', 1);
    if (close == std::string::npos) return "Untitled";
    std::string name = entry.substr(1, close - 1);
    for (char &c : name)
        if (c == '\n' || c == '/' || c == ':') c = '_';
    return name;
}
