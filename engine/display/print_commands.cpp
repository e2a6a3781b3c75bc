#include "display/print_commands.h"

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

void print_variable(const char *name, int length) {
    print_log.emplace_back(std::string(name, length) + "=");
}
