// Where the front end's portable code sends its log messages (rejected
// keymap lines, a skin that cannot be loaded).  By default they go to the
// system log and to the standard error stream; tests install a sink of their
// own to read them.
#pragma once

#include <functional>
#include <string>

using ShellDiagSink = std::function<void(const std::string &message)>;

// An empty sink restores the default.
void shell_diag_set_sink(ShellDiagSink sink);
// printf-style; the text is passed to the sink as it is formatted.
void shell_diag(const char *format, ...) __attribute__((format(printf, 1, 2)));
