// The front end's version text, shared by both programs.
#include "shell_version.h"

#include <cctype>

namespace {

// Reads a run of digits at text[*at]; false when there is none.
bool number_at(const std::string &text, size_t *at, long *value) {
    size_t i = *at;
    long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (v < 100000) v = v * 10 + (text[i] - '0');
        i++;
    }
    if (i == *at) return false;
    *at = i;
    *value = v;
    return true;
}

}  // namespace

std::string shell_version_reshape(const std::string &short_version) {
    std::string text = short_version;
    char letter = 0;
    size_t at = 0;
    long n = 0;
    if (number_at(text, &at, &n) && at < text.size() && text[at] == '.') {
        const size_t second_dot_search = at + 1;
        size_t pos = second_dot_search;
        if (number_at(text, &pos, &n) && pos < text.size() && text[pos] == '.') {
            const size_t second_dot = pos;
            pos++;
            // Only 1..26 name a letter: 0 or more would give a character
            // that is no letter at all.
            if (number_at(text, &pos, &n)) {
                if (n >= 1 && n <= 26) letter = static_cast<char>('a' + n - 1);
                text.resize(second_dot);
            }
        }
    }
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    if (!text.empty()) text.insert(1, 1, '.');
    if (letter != 0) text.push_back(letter);
    return text;
}

const char *shell_version_text() {
    static const std::string text = shell_version_reshape(VORNAK_SHORT_VERSION);
    return text.c_str();
}
