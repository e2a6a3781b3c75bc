// Every printed line in one place: the paper and log in memory, and the text
// and GIF print files when the settings (shell_state) ask for them.  A file
// that cannot be opened or written switches its option off with a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "printout.h"

// How the print files tell the user of a failure: a title and a text.  The
// front end shows a box; by default they go to the log.
using PrintMessageHook = std::function<void(const std::string &title, const std::string &text)>;
void print_files_set_message_hook(PrintMessageHook hook);

// host_print's work: ring, history, text print file, GIF print file.
PrintoutUpdate printout_host_print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                          int width, int height);
// Advance paper: one blank text line.
PrintoutUpdate print_advance_paper();

// The next free numbered name for a GIF print file from the name in the
// settings: "name.gif" gives "name.0000.gif", "name.0001.gif", ... (an old
// number and the ".gif" ending are dropped first); names of existing regular
// files are skipped.  Empty when all 10000 numbers are taken.
std::string print_gif_next_name(const char *gif_file_name, int *counter);

// Finishes and closes the open GIF print file, if any.
void print_gif_close();
// Whether a print file is open now.
bool print_text_file_is_open();
bool print_gif_file_is_open();
// Closes the text print file; the next printed line opens it again.
void print_text_file_close();
// Finishes and closes the open GIF print file, and numbers the next one from
// 0000 again (its settings changed).
void print_gif_restart();
// Closes both print files (at termination).
void print_files_close();
