/*
 * Formats a message in full, whatever its length, and hands it to the installed sink or else to
 * the system log and stderr.
 */
#include "shell_diag.h"

#include <cstdarg>
#include <cstdio>
#include <syslog.h>
#include <vector>

static ShellDiagSink diag_sink;

void shell_diag_set_sink(ShellDiagSink sink) { diag_sink = std::move(sink); }

void shell_diag(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it gets a copy and args stays fresh for the second
    // pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    if (diag_sink) {
        diag_sink(text);
        return;
    }
    syslog(LOG_NOTICE, "%s", text.c_str());
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}
