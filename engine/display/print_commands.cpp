#include "display/print_commands.h"

#include "core/eng.h"
#include "numbers/flags.h"

int print_prx_count = 0;
int print_prstk_count = 0;
std::vector<std::string> print_log;

ErrorCode cmd_prx() {
    print_prx_count++;
    return 0;
}

ErrorCode cmd_prstk() {
    print_prstk_count++;
    return 0;
}

void print_trace_stack() {
    if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINT_STACK) && flag_is_set(FLAG_PRINTER))
        cmd_prstk();
}

void print_line(const char *text, int length, bool) {
    print_log.emplace_back(text ? std::string(text, length) : std::string());
}

ErrorCode print_text_lines(const char *text, int length) {
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    const int width = flag_is_set(12) ? 12 : 24;   // double-wide print halves the line
    eng_update_annunciators(-1, -1, 1, -1, -1, -1);
    if (length == 0) print_line(nullptr, 0, true);
    int start = 0;
    for (int i = 0; i < length; i++) {
        if (text[i] == 10) {
            print_line(text + start, i - start, true);
            start = i + 1;
        } else if (i - start == width) {
            print_line(text + start, width, true);
            start = i;
        }
    }
    if (length > 0 && (start < length || text[length - 1] == 10)) print_line(text + start, length - start, true);
    eng_update_annunciators(-1, -1, 0, -1, -1, -1);
    return E_NONE;
}

void print_variable(const char *name, int length) {
    print_log.emplace_back(std::string(name, length) + "=");
}
