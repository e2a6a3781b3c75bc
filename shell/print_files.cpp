/*
 * Passes printed lines to the print-out in memory and then, as shell_state asks, to a text file
 * and a numbered GIF file. The files open when a line first needs them and stay open between
 * lines. The renderers reach them through sinks whose callbacks return nothing: a failed write or
 * seek closes the file and nulls its pointer, and later callbacks find null and do nothing. Code
 * that has called a renderer must therefore test the pointer again before it uses the file. A
 * failure also clears the option in shell_state, so the next line does not try again.
 */
#include "print_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "file_io.h"
#include "printout_gif.h"
#include "shell_diag.h"
#include "state_record.h"

namespace {

PrintMessageHook message_hook;
FILE *text_file = nullptr;
FILE *gif_file = nullptr;
std::string gif_path;
// The number last tried: print_gif_next_name adds one first, so -1 makes the next file start at
// 0000.
int gif_print_counter = -1;
int gif_print_height = 0;

void message(const std::string &text) {
    // The "%s" keeps a percent sign in a file name from being read as a format.
    if (message_hook) message_hook("Message", text);
    else shell_diag("%s", text.c_str());
}

std::string format_open_failure(const char *path, int error, const char *what) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "Can't open \"%s\" for output:\n%s (%d)\nPrinting to %s file disabled.", path,
                  std::strerror(error), error, what);
    return buffer;
}

// Apart from text_fail because after a failed close there is no file left to close, only the
// option and the message to deal with.
void text_report() {
    shell_state.print_to_text = 0;
    message(std::string("Error while writing to \"") + shell_state.text_file_name +
            "\".\nPrinting to text file disabled");
}

void text_fail() {
    io_fclose(text_file);
    text_file = nullptr;
    text_report();
}

void text_write(void *, const char *bytes, int count) {
    if (text_file == nullptr) return;
    if (io_fwrite(bytes, 1, static_cast<size_t>(count), text_file) != static_cast<size_t>(count)) text_fail();
}

// A full disk shows at the flush, not at the buffered write before it.
void text_newline(void *context) {
    if (text_file == nullptr) return;
    text_write(context, "\r\n", 2);
    // text_write may just have closed the file, hence the second test.
    if (text_file != nullptr && io_fflush(text_file) != 0) text_fail();
}

// The close flushes what is still buffered: its failure loses lines too.
void text_close() {
    if (text_file == nullptr) return;
    const bool closed = io_fclose(text_file) == 0;
    text_file = nullptr;
    if (!closed) text_report();
}

void gif_report(const char *what) {
    shell_state.print_to_gif = 0;
    message(std::string("Error while ") + what + " \"" + gif_path + "\".\nPrinting to GIF file disabled");
}

void gif_fail(const char *what) {
    io_fclose(gif_file);
    gif_file = nullptr;
    gif_report(what);
}

void gif_write(void *, const uint8_t *bytes, int count) {
    if (gif_file == nullptr) return;
    if (io_fwrite(bytes, 1, static_cast<size_t>(count), gif_file) != static_cast<size_t>(count))
        gif_fail("writing to");
}

void gif_seek(void *, long offset) {
    if (gif_file == nullptr) return;
    if (io_fseek(gif_file, offset, SEEK_SET) != 0) gif_fail("seeking");
}

const PrintTextSink text_sink{nullptr, text_write, text_newline};
const GifSink gif_sink{nullptr, gif_write, gif_seek};

bool is_regular_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void print_to_text_file(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                        int width, int height) {
    if (text_file == nullptr) {
        text_file = io_fopen(shell_state.text_file_name, "a");
        if (text_file == nullptr) {
            // Saved at once, since the calls that build the message may change errno.
            int error = errno;
            shell_state.print_to_text = 0;
            message(format_open_failure(shell_state.text_file_name, error, "text"));
            return;
        }
    }
    if (text != nullptr) printout_write_text(text, length, text_sink);
    else printout_write_bitmap_text(bits, bytes_per_row, x, y, width, height, text_sink);
}

void print_to_gif_file(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) {
    int max_height = shell_state.gif_max_height;
    // A piece that would overflow the open image goes to a new one: with a limit of 1000, 990 rows
    // and 20 more make 1010, so the file is closed first. A piece taller than the limit itself
    // still goes whole into one file, whose heights are patched at the end.
    if (gif_file != nullptr && gif_print_height + height > max_height) print_gif_close();
    if (gif_file == nullptr) {
        std::string name = print_gif_next_name(shell_state.gif_file_name, &gif_print_counter);
        if (name.empty()) {
            shell_state.print_to_gif = 0;
            message(std::string("All 10000 numbered names for \"") + shell_state.gif_file_name +
                    "\" are taken.\nPrinting to GIF file disabled.");
            return;
        }
        gif_file = io_fopen(name.c_str(), "w+");
        if (gif_file == nullptr) {
            int error = errno;
            shell_state.print_to_gif = 0;
            message(format_open_failure(name.c_str(), error, "GIF"));
            return;
        }
        // Set before the header goes out, because gif_report names this path if that write fails.
        gif_path = name;
        if (!printout_gif_begin(gif_sink, PRINTOUT_DOTS, max_height)) {
            io_fclose(gif_file);
            gif_file = nullptr;
            shell_state.print_to_gif = 0;
            message("Not enough memory for the GIF encoder.\nPrinting to GIF file disabled.");
            return;
        }
        gif_print_height = 0;
    }
    if (gif_file == nullptr) return;  // the header could not be written
    printout_gif_add_rows(bits, bytes_per_row, x, y, width, height, gif_sink);
    gif_print_height += height;
    // Closes as soon as a text line of 9 rows would no longer fit: with a limit of 256, 28 lines
    // make 252 rows, and 261 is too many.
    if (gif_file != nullptr && gif_print_height + 9 > max_height) print_gif_close();
}

}  // namespace

void print_files_set_message_hook(PrintMessageHook hook) { message_hook = std::move(hook); }

// With *counter at 2, "roll.0007.gif" loses ".gif" and ".0007" and becomes "roll.0003.gif". Digits
// without a dot before them stay, so "roll7.gif" gives "roll7.0003.gif". The counter keeps the
// number tried last and goes from 9999 back to 0.
std::string print_gif_next_name(const char *gif_file_name, int *counter) {
    for (int tries = 0; tries < 10000; tries++) {
        *counter = (*counter + 1) % 10000;
        std::string base(gif_file_name, strnlen(gif_file_name, 255));
        if (base.size() >= 4 && strcasecmp(base.c_str() + base.size() - 4, ".gif") == 0) base.resize(base.size() - 4);
        size_t end = base.size();
        if (end > 0) {
            size_t i = end - 1;
            while (i > 0 && base[i] >= '0' && base[i] <= '9') i--;
            if (base[i] == '.') base.resize(i);
        }
        // The suffix, such as ".0000.gif", takes 9 characters: 246 + 9 = 255.
        if (base.size() > 246) base.resize(246);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%04d.gif", *counter);
        std::string name = base + suffix;
        if (!is_regular_file(name)) return name;
    }
    return "";
}

PrintoutUpdate printout_host_print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                          int width, int height) {
    PrintoutUpdate update = printout_add(text, length, bits, bytes_per_row, x, y, width, height);
    if (shell_state.print_to_text) print_to_text_file(text, length, bits, bytes_per_row, x, y, width, height);
    if (shell_state.print_to_gif && height > 0 && bits != nullptr)
        print_to_gif_file(bits, bytes_per_row, x, y, width, height);
    return update;
}

PrintoutUpdate print_advance_paper() {
    // 18 bytes hold 144 bits, enough for the 143 dots of a row. The text passed is empty but not
    // null, so the log gets a text line and not a graphic.
    static const uint8_t blank[9 * 18] = {};
    return printout_host_print("", 0, blank, 18, 0, 0, PRINTOUT_DOTS, 9);
}

void print_gif_close() {
    if (gif_file == nullptr) return;
    // Has to run while the file is open: it writes the last codes and seeks back to patch the
    // heights.
    printout_gif_finish(gif_sink);
    if (gif_file == nullptr) return;   // finishing it failed, and said so
    // The close writes the patched heights still in the buffer.
    const bool closed = io_fclose(gif_file) == 0;
    gif_file = nullptr;
    if (!closed) gif_report("closing");
}

bool print_text_file_is_open() { return text_file != nullptr; }
bool print_gif_file_is_open() { return gif_file != nullptr; }

void print_text_file_close() { text_close(); }

void print_gif_restart() {
    print_gif_close();
    // Existing files are still skipped, so the next number is the first free one from 0000 up.
    gif_print_counter = -1;
}

void print_files_close() {
    print_gif_close();
    text_close();
}
