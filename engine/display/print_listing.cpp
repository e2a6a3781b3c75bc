// Map: the listing state and its target lines; the layouts of one step;
// the job's start and step; single lines.
#include "display/print_listing.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/program.h"
#include "display/print_lines.h"
#include "display/program_text.h"
#include "memory/flags.h"
#include "numbers/mem.h"

namespace {

constexpr int LISTING_TEXT = 100;

struct ListingState {
    char text[LISTING_TEXT];  // the pending text of the packed layout
    int length = 0;           // its bytes
    ProgramPosition saved{};  // the current program position before the listing
    int command = -1;         // the step just read
    CommandArg arg;           // its argument
    int line = 0;             // line of the step to read next (0: the header)
    int offset = 0;           // its byte offset
    int lines_left = -1;      // -1: up to END
    int width = 24;           // 12 or 24, as flag 12 was at the start
    bool first = true;        // no line printed yet
    bool packed = false;      // TRACE layout
    bool aligned = true;      // NORM layout
    bool long_lines = false;  // a step longer than the buffer prints whole
    int *targets = nullptr;   // sorted lines GTOL and XEQL jump to (packed only)
    int target_count = 0;
    bool printed = false;     // a printer line went out in this step call
};

ListingState *listing = nullptr;   // the job in progress

void release(ListingState *s) {
    if (s == nullptr) return;
    mem_free(s->targets);
    s->~ListingState();
    mem_free(s);
}

void emit(ListingState *s, const char *text, int length, bool left) {
    print_text_wrapped(text, length, left);
    s->printed = true;
}

bool is_target(const ListingState *s, int line) {
    return s->targets != nullptr && std::binary_search(s->targets, s->targets + s->target_count, line);
}

// The lines the program's GTOL and XEQL steps jump to, sorted; false when
// memory runs out.  The program is the current one.
bool collect_targets(ListingState *s) {
    ProgramEntry *p = prog_current();
    if (p == nullptr) return true;
    int count = 0;
    for (int pass = 0; pass < 2; pass++) {
        int n = 0, offset = 0;
        while (offset < p->code_length) {
            int command;
            CommandArg arg;
            prog_fetch_step(&offset, &command, &arg, false, nullptr);
            if ((command == CMD_GTOL || command == CMD_XEQL) && arg.kind == AK_NUMBER) {
                if (pass == 1) s->targets[n] = arg.payload.num;
                n++;
            }
            if (command == CMD_END) break;
        }
        if (pass == 0) {
            count = n;
            if (count == 0) return true;   // an empty set is dropped
            s->targets = static_cast<int *>(mem_alloc(sizeof(int) * static_cast<size_t>(count)));
            if (s->targets == nullptr) return false;
        }
    }
    std::sort(s->targets, s->targets + count);
    s->target_count = count;
    return true;
}

// A step that joins the group: two blanks after pending text, then the
// step without its line number.
void join_step(ListingState *s, const char *number_text) {
    const int w = s->width;
    const bool had = s->length > 0;
    if (had) {
        s->text[s->length++] = ' ';
        s->text[s->length++] = ' ';
    }
    char step[LISTING_TEXT];
    char *heap = nullptr;
    int n = disp_format_prgm_line(step, LISTING_TEXT - s->length, -1, PRGM_MARK_BLANK, s->command,
                                  &s->arg, number_text, true, s->long_lines ? &heap : nullptr);
    const char *t = heap != nullptr ? heap : step;
    if (had && s->length + n > w) {
        emit(s, s->text, s->length - 2, true);
        s->length = 0;
    }
    if (heap != nullptr) {
        // Whole lines of a long step go at once; the rest waits for the next.
        const int whole = n / w * w;
        if (s->length > 0) {
            emit(s, s->text, s->length, true);
            s->length = 0;
        }
        if (whole > 0) emit(s, t, whole, true);
        std::memcpy(s->text, t + whole, static_cast<size_t>(n - whole));
        s->length = n - whole;
        mem_free(heap);
    } else {
        std::memcpy(s->text + s->length, t, static_cast<size_t>(n));
        s->length += n;
    }
}

void pack_step(ListingState *s, const char *number_text) {
    const int w = s->width;
    const bool lbl = s->line > 0 && s->command == CMD_LBL;
    const bool end = s->line > 0 && s->command == CMD_END;
    if (lbl || s->first || is_target(s, s->line)) {
        if (s->length > 0) emit(s, s->text, s->length, true);
        if (!s->first) emit(s, nullptr, 0, true);
        s->first = false;
        s->text[0] = ' ';
        s->length = 1 + disp_format_prgm_line(s->text + 1, LISTING_TEXT - 1, s->line,
                                              lbl ? PRGM_MARK_LABEL : PRGM_MARK_BLANK, s->command,
                                              &s->arg, number_text, true, nullptr);
        if (lbl || end || s->lines_left == 1) {
            emit(s, s->text, s->length, true);
            s->length = 0;
        }
    } else {
        join_step(s, number_text);
    }
    if (s->lines_left == 1 || end) {
        if (s->length > 0) emit(s, s->text, s->length, true);
        s->length = 0;
    } else if (s->length >= w) {
        const int whole = s->length / w * w;
        emit(s, s->text, whole, true);
        std::memmove(s->text, s->text + whole, static_cast<size_t>(s->length - whole));
        s->length -= whole;
    }
}

void line_step(ListingState *s, const char *number_text) {
    const bool lbl = s->line > 0 && s->command == CMD_LBL;
    char *heap = nullptr;
    int n = disp_format_prgm_line(s->text, LISTING_TEXT, s->line, lbl ? PRGM_MARK_LABEL : PRGM_MARK_BLANK,
                                  s->command, &s->arg, number_text, true, s->long_lines ? &heap : nullptr);
    char *t = heap != nullptr ? heap : s->text;
    if (s->aligned) {
        // Padded to the line number's digits plus 9, so that printed flush
        // right the line numbers stand in one column.
        int j = 0;
        while (j < n && t[j] != ' ' && t[j] != static_cast<char>(CHAR_LINE_MARK)) j++;
        for (; heap == nullptr && n < j + 9 && n < LISTING_TEXT; n++) t[n] = ' ';
        if (lbl && !s->first) emit(s, nullptr, 0, true);
        s->first = false;
        emit(s, t, n, false);
    } else {
        s->first = false;
        emit(s, t, n, true);
    }
    mem_free(heap);
}

ErrorCode finish(ListingState *s) {
    prog_set_position(s->saved);
    if (listing == s) listing = nullptr;
    release(s);
    print_annunciator(false);
    return E_STOP;
}

ErrorCode step(ListingState *s, bool interrupted) {
    if (interrupted) return finish(s);
    s->printed = false;
    do {
        const char *number_text = nullptr;
        ProgramEntry *p = prog_current();
        if (s->line == 0) {
            s->offset = 0;
            s->command = -1;
        } else if (p == nullptr || s->offset >= p->code_length) {
            break;   // a program without its END: nothing more to read
        } else {
            prog_fetch_step(&s->offset, &s->command, &s->arg, false, &number_text);
        }
        if (s->packed) pack_step(s, number_text);
        else line_step(s, number_text);
        s->line++;
        if (s->lines_left > 0) s->lines_left--;
        if (s->lines_left == 0 || (s->line > 1 && s->command == CMD_END)) break;
    } while (!s->printed);
    ProgramEntry *p = prog_current();
    const bool more = s->lines_left != 0 && !(s->line > 1 && s->command == CMD_END) &&
                      p != nullptr && s->offset < p->code_length;
    if (more) return E_INTERRUPTIBLE;
    if (s->packed && s->length > 0) emit(s, s->text, s->length, true);
    return finish(s);
}

}  // namespace

ErrorCode print_listing_start(DirSlot program, int offset, int count, bool synchronous) {
    void *block = mem_alloc(sizeof(ListingState));
    if (block == nullptr) return E_INSUFFICIENT_MEMORY;
    ListingState *s = new (block) ListingState();
    print_annunciator(true);
    s->saved = prog_state().pos;
    s->line = offset < 0 ? 0 : prog_offset_to_line_in(program.dir, program.index, offset);
    s->offset = offset < 0 ? 0 : offset;
    s->lines_left = count;
    s->width = print_width();
    s->first = true;
    prog_set_position(ProgramPosition{program.dir, program.index, prog_state().pos.offset});
    if (synchronous) {
        s->packed = false;
        s->aligned = true;
        s->long_lines = false;
        ErrorCode result;
        do result = step(s, false);
        while (result == E_INTERRUPTIBLE);
        return result;
    }
    s->packed = flag_is_set(FLAG_PRINT_TRACE);
    s->aligned = flag_is_set(FLAG_PRINT_STACK);
    s->long_lines = true;
    if (s->packed && !collect_targets(s)) {
        prog_set_position(s->saved);
        release(s);
        print_annunciator(false);
        return E_INSUFFICIENT_MEMORY;
    }
    // There is only one job: one left behind is dropped.
    release(listing);
    listing = s;
    print_line(nullptr, 0, true);
    continuation_begin(print_listing_step);
    continuation_set_rs_abort(true);
    return E_INTERRUPTIBLE;
}

ErrorCode print_listing_step(bool interrupted) {
    if (listing == nullptr) {
        print_annunciator(false);
        return E_STOP;
    }
    return step(listing, interrupted);
}

void print_program_line(int dir, int program, int offset) {
    // The synchronous listing's 14 only ends the listing, never the caller.
    (void)print_listing_start(DirSlot{dir, program}, offset, 1, true);
}
