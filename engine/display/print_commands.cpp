// Map: gates and small helpers; PRX and PRSTK; the element print job (PRV,
// PRX, PRREG); PRSUM; PRUSR and its job; PRP and LIST; ADV, PRLCD, DELAY
// and the switches.
#include "display/print_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/stat_commands.h"
#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/exec.h"
#include "core/program.h"
#include "display/disp_append.h"
#include "display/print_listing.h"
#include "display/value_text.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

// Holds the longest label: two ten-digit numbers with a colon and an equals sign take 22 bytes.
constexpr int ELEMENT_LABEL_SIZE = 32;

// ---- gates and small helpers --------------------------------------------------------------
// A running program prints only with flag 21: without it the commands do
// nothing and succeed.
bool blocked_while_running() { return exec_program_running() && !flag_is_set(FLAG_PRINT_RUNNING); }

// Decides whether an element job follows the value's own line. An empty list needs none; a matrix
// is not counted here, because the job's first step ends at once when there are no cells.
bool has_elements(const Value *v) {
    if (v->kind == VK_REAL_MATRIX || v->kind == VK_COMPLEX_MATRIX) return true;
    return v->kind == VK_LIST && val_list(v)->count > 0;
}

// ---- the printer's jobs ---------------------------------------------------------------------
constexpr int PRUSR_ALL = 0;        // variables, then labels
// No command starts in this phase; prusr_step switches to it from PRUSR_ALL once the variables are
// done.
constexpr int PRUSR_LABELS = 1;
constexpr int PRUSR_VARIABLES = 2;  // variables only

// What a print command that runs in slices keeps between the slices.  The
// listing's own job lives in print_listing.cpp.
struct PrintJobs {
    // PRV and PRSTK of a matrix or a list: a duplicate of what is printed
    // (sharing the body), so that nothing that changes or frees the original
    // while the job waits between slices can leave it reading freed memory.
    Value *element_value = nullptr;
    bool element_registers = false;   // the elements are labelled as registers R00, R01, ...
    // Counts from 0 in all cases; the labels of lists and matrices add 1.
    int element_index = 0;            // the next element to print
    // PRUSR: which part is printing and where it has got to.
    int prusr_phase = PRUSR_ALL;      // PRUSR_ALL, PRUSR_LABELS or PRUSR_VARIABLES
    int prusr_index = 0;              // variables counting down, then labels counting up
};
// There is one set of state, so starting an element job replaces the previous one and frees its
// value.
PrintJobs jobs;

// Ends the job on completion and on interruption alike. It also runs when no value is held, so
// val_free has to accept null.
void end_element_job() {
    val_free(jobs.element_value);
    // Null marks that there is no job, and print_elements_step stops when it finds it.
    jobs.element_value = nullptr;
    print_annunciator(false);
}

// Starts the job for a duplicate of v; 34 when the duplicate cannot be made.
ErrorCode start_element_job(const Value *v, bool registers) {
    // The duplicate is made before the old value is freed, so a failure here leaves the earlier
    // job's value in place.
    Value *copy = val_duplicate(v);
    if (copy == nullptr) {
        print_annunciator(false);
        return E_INSUFFICIENT_MEMORY;
    }
    val_free(jobs.element_value);
    jobs.element_value = copy;
    jobs.element_registers = registers;
    jobs.element_index = 0;
    // Nothing is printed yet: the step function prints one element per call, and E_INTERRUPTIBLE
    // reports that work remains. The annunciator stays on until end_element_job.
    continuation_begin(print_elements_step);
    continuation_set_rs_abort(true);
    return E_INTERRUPTIBLE;
}

// Other kinds count as 0, which makes the job end at its first step.
int element_count(const Value *v) {
    switch (v->kind) {
    case VK_REAL_MATRIX: {
        const RealMatrixValue *m = val_real_matrix(v);
        return m->rows * m->columns;
    }
    case VK_COMPLEX_MATRIX: {
        const ComplexMatrixValue *m = val_complex_matrix(v);
        return m->rows * m->columns;
    }
    case VK_LIST: return val_list(v)->count;
    default: return 0;
    }
}

// A real-matrix cell: its text whole between double quotes, or the number
// in the display format.
void print_real_cell(const char *label, int label_length, RealMatrixValue *m, int cell) {
    if (m->body->kinds[cell] == CK_NUMBER) {
        char buf[PRINT_VALUE_WIDTH];
        const int n = real_format_display(m->body->cells[cell].number, buf, PRINT_VALUE_WIDTH, 0);
        print_label_value(label, label_length, buf, n);
        return;
    }
    const char *text;
    int length;
    val_matrix_get_text_c(m, cell, &text, &length);
    int quoted_length = 0;
    char *quoted = print_quote(text, length, '"', &quoted_length);
    // If there is no memory for the quoted text, the cell's line says so and printing goes on with
    // the next cell. mem_free below is then given null.
    if (quoted == nullptr) print_label_value(label, label_length, "<Low Mem>", 9);
    else print_label_value(label, label_length, quoted, quoted_length);
    mem_free(quoted);
}

}  // namespace

// Prints one element and advances the index, so the job can be interrupted between elements. The
// return value steers it: E_INTERRUPTIBLE to be called again, E_NONE when done, E_STOP when broken
// off.
ErrorCode print_elements_step(bool interrupted) {
    Value *v = jobs.element_value;
    if (interrupted || v == nullptr) {
        end_element_job();
        return E_STOP;
    }
    const int k = jobs.element_index;
    const int count = element_count(v);
    // Reached when the value has no cells at all, as in the first step for an empty matrix.
    if (k >= count) {
        end_element_job();
        return E_NONE;
    }
    char label[ELEMENT_LABEL_SIZE];
    int n = 0;
    if (jobs.element_registers) {
        disp_append_char(label, sizeof label, &n, 'R');
        // Register numbers have at least two digits: 7 gives R07, 12 gives R12 and 100 gives R100.
        if (k < 10) disp_append_char(label, sizeof label, &n, '0');
        disp_append_int(label, sizeof label, &n, k);
    } else if (v->kind == VK_LIST) {
        disp_append_int(label, sizeof label, &n, k + 1);
    } else {
        const int columns = v->kind == VK_REAL_MATRIX ? val_real_matrix(v)->columns
                                                      : val_complex_matrix(v)->columns;
        // Cells are stored row by row. In a matrix with 3 columns, k = 4 is row 4 / 3 + 1 = 2 and
        // column 4 % 3 + 1 = 2, so the label is 2:2=.
        disp_append_int(label, sizeof label, &n, k / columns + 1);
        disp_append_char(label, sizeof label, &n, ':');
        disp_append_int(label, sizeof label, &n, k % columns + 1);
    }
    disp_append_char(label, sizeof label, &n, '=');
    if (v->kind == VK_REAL_MATRIX) {
        print_real_cell(label, n, val_real_matrix(v), k);
    } else if (v->kind == VK_COMPLEX_MATRIX) {
        // The cell is copied into a complex value on the stack, so that the ordinary value
        // formatter can be used for it.
        ComplexValue c;
        disp_complex_cell(val_complex_matrix(v), k, &c);
        char buf[PRINT_VALUE_WIDTH];
        const int length = disp_format_value(&c, buf, PRINT_VALUE_WIDTH, PRINT_VALUE_DIGITS);
        print_label_value(label, n, buf, length);
    } else {
        print_label_and_value(label, n, val_list(v)->body->items[k], PRINT_EQN_OWN_QUOTES);
    }
    jobs.element_index = k + 1;
    // Checked right after the index moves, so the last element ends the job in the same call
    // instead of needing one more.
    if (jobs.element_index < count) return E_INTERRUPTIBLE;
    end_element_job();
    return E_NONE;
}

// ---- PRX and PRSTK ------------------------------------------------------------------------------
ErrorCode cmd_prx(CommandArg *arg) {
    // A null argument marks a call from the trace printer, which skips this gate. The gate comes
    // before the printer test, so a running program with flag 21 clear gets no error even when the
    // printer is off.
    if (arg != nullptr && blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    // An empty stack prints nothing and is not an error.
    if (stack_top_index() < 0) return E_NONE;
    const Value *x = stack_x();
    print_annunciator(true);
    char buf[PRINT_VALUE_WIDTH];
    if (x->kind == VK_STRING || x->kind == VK_EQUATION) {
        const char *text;
        int length;
        char *heap;
        // The text may lie in buf or in a heap block, so heap is released after printing and text
        // must not be used beyond that.
        if (!print_value_text(x, buf, PRINT_EQN_APOSTROPHES, &text, &length, &heap)) {
            print_annunciator(false);
            return E_INSUFFICIENT_MEMORY;
        }
        print_value_with_tag(text, length, "***", 3);
        mem_free(heap);
    } else if (x->kind == VK_UNIT) {
        const UnitValue *u = val_unit(x);
        // The number is put in a temporary real so that it is formatted without its unit, which is
        // added below in full.
        RealValue number;
        number.kind = VK_REAL;
        number.x = u->x;
        const int n = disp_format_value(&number, buf, PRINT_VALUE_WIDTH, PRINT_VALUE_DIGITS);
        // Room for the number, an underscore and the unit. With 2.5 as the digits and km as the
        // unit that is 3 + 1 + 2 = 6 bytes; no terminator is needed, as the length is passed
        // along.
        char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(n) + 1 + u->length));
        if (text == nullptr) {
            print_annunciator(false);
            return E_INSUFFICIENT_MEMORY;
        }
        std::memcpy(text, buf, static_cast<size_t>(n));
        text[n] = '_';
        std::memcpy(text + n + 1, u->text, static_cast<size_t>(u->length));
        print_text_wrapped(text, n + 1 + u->length, false);
        mem_free(text);
    } else {
        const int n = disp_format_value(x, buf, PRINT_VALUE_WIDTH, PRINT_VALUE_DIGITS);
        // Reals carry the *** tag, as strings and equations do; the remaining kinds are wrapped
        // over as many lines as they need.
        if (x->kind == VK_REAL) print_value_with_tag(buf, n, "***", 3);
        else print_text_wrapped(buf, n, false);
    }
    // The trace printer gets the value's own line alone. When a job starts, the annunciator is
    // left on for it to turn off.
    if (arg != nullptr && has_elements(x)) return start_element_job(x, false);
    print_annunciator(false);
    return E_NONE;
}

ErrorCode cmd_prstk(CommandArg *arg) {
    if (arg != nullptr && blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    // The blank line sets off a printout asked for by command; the trace printer does without it.
    if (arg != nullptr) print_line(nullptr, 0, true);
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) {
        static const char *const labels[4] = {"T=", "Z=", "Y=", "X="};
        // Index 0 is the deepest level, so the labels run from T down to X. The second test keeps
        // the loop within the levels that exist.
        for (int i = 0; i < 4 && i <= stack_top_index(); i++)
            print_label_and_value(labels[i], 2, stack_item(i), PRINT_EQN_FORMATTED);
    } else if (stack_top_index() < 0) {
        print_line("<Empty Stack>", 13, true);
    } else {
        for (int i = 0; i <= stack_top_index(); i++) {
            char label[16];
            int n = 0;
            // Levels are numbered from the top of the stack: with three items the top index is 2,
            // so i = 0, 1, 2 print as 3=, 2= and 1=.
            disp_append_int(label, sizeof label, &n, stack_top_index() - i + 1);
            disp_append_char(label, sizeof label, &n, '=');
            print_label_and_value(label, n, stack_item(i), PRINT_EQN_FORMATTED);
        }
    }
    print_annunciator(false);
    return E_NONE;
}

// ---- PRV and PRREG --------------------------------------------------------------------------------
ErrorCode cmd_prv(CommandArg *arg) {
    // The indirect argument is resolved in place, so the test that follows sees what it pointed to
    // and rejects anything but a name.
    if (arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK || arg->kind == AK_IND_NAME) {
        const ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    bool in_scope = false;
    const Value *v = var_find(arg->payload.text, arg->length, &in_scope);
    if (v == nullptr) return E_NONEXISTENT;
    // Comes after the lookup, so a missing variable is an error even in a running program that
    // would print nothing.
    if (blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    char label[PRINT_NAME_LABEL_SIZE];
    const int n = print_name_label(label, arg->payload.text, arg->length);
    char buf[PRINT_VALUE_WIDTH];
    const char *text;
    int length;
    char *heap;
    if (!print_value_text(v, buf, PRINT_EQN_APOSTROPHES, &text, &length, &heap)) {
        print_annunciator(false);
        return E_INSUFFICIENT_MEMORY;
    }
    // A matrix or a list gets this line for the whole value first; its elements follow from the
    // job.
    print_label_value(label, n, text, length);
    mem_free(heap);
    if (has_elements(v)) return start_element_job(v, false);
    print_annunciator(false);
    return E_NONE;
}

ErrorCode cmd_prreg(CommandArg *) {
    bool in_scope = false;
    const Value *regs = var_find("REGS", 4, &in_scope);
    if (regs == nullptr) return E_NONEXISTENT;
    // Only a matrix has registers to print.
    if (regs->kind != VK_REAL_MATRIX && regs->kind != VK_COMPLEX_MATRIX) return E_INVALID_TYPE;
    // As in PRV, a missing or unsuitable REGS is reported before the gates are tried.
    if (blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    print_line(nullptr, 0, true);
    // Passing true labels the cells R00, R01 and so on, in place of row and column.
    return start_element_job(regs, true);
}

// ---- PRSUM ----------------------------------------------------------------------------------------
// The labels of the statistics registers, in block order (code 5 is the
// summation sign).
static const char *const SUM_LABELS[13] = {
    "\005X=", "\005X^2=", "\005Y=", "\005Y^2=", "\005XY=", "N=", "\005LN(X)=",
    "\005LN(X)^2=", "\005LN(Y)=", "\005LN(Y)^2=", "\005LN(X)LN(Y)=", "\005XLN(Y)=", "\005YLN(X)=",
};

// Prints the whole block in one call, unlike PRREG, as there are at most thirteen lines.
ErrorCode cmd_pr_sigma(CommandArg *) {
    bool in_scope = false;
    Value *v = var_find("REGS", 4, &in_scope);
    if (v == nullptr) return E_NONEXISTENT;
    RealMatrixValue *regs = val_as_real_matrix(v);
    if (regs == nullptr) return E_INVALID_TYPE;
    // The block size also indexes SUM_LABELS, so it must not exceed the thirteen labels there.
    const int block = flag_is_set(FLAG_STAT_ALL_SUMS) ? STAT_BLOCK_FULL : STAT_BLOCK_SMALL;
    // Multiplied in 64 bits so that large dimensions cannot overflow an int.
    const int64_t cells = static_cast<int64_t>(regs->rows) * regs->columns;
    // The block must lie wholly inside the matrix: with a start of 11 and a block of 6, at least
    // 17 cells are needed.
    if (cells < static_cast<int64_t>(sigma_block().start) + block) return E_SIZE_ERROR;
    if (blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    print_line(nullptr, 0, true);
    for (int i = 0; i < block; i++) {
        const char *label = SUM_LABELS[i];
        // A cell that holds text is printed in quotes, since print_real_cell deals with both
        // kinds.
        print_real_cell(label, static_cast<int>(std::strlen(label)), regs, sigma_block().start + i);
    }
    print_annunciator(false);
    return E_NONE;
}

// ---- PRUSR and its job --------------------------------------------------------------------------
ErrorCode cmd_prusr(CommandArg *arg) {
    if (blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    print_line(nullptr, 0, true);
    // A null argument asks for the variables without the labels.
    jobs.prusr_phase = arg != nullptr ? PRUSR_ALL : PRUSR_VARIABLES;
    // Starts at the last entry and counts down. A directory without variables gives -1, which
    // prusr_step takes as this part being finished.
    jobs.prusr_index = dir_current()->variable_count - 1;
    continuation_begin(prusr_step);
    continuation_set_rs_abort(true);
    return E_INTERRUPTIBLE;
}

// Prints one variable or one label per call. The directory is looked up afresh each time, as no
// pointer into it is kept between the slices.
ErrorCode prusr_step(bool interrupted) {
    if (interrupted) {
        print_annunciator(false);
        return E_STOP;
    }
    Directory *d = dir_current();
    if (jobs.prusr_phase != PRUSR_LABELS) {
        // Variables may have gone since the last slice. If the index is 7 and five are left, it
        // drops to 4, so the table is not read past its end.
        if (jobs.prusr_index >= d->variable_count) jobs.prusr_index = d->variable_count - 1;
        if (jobs.prusr_index >= 0) {
            const VarEntry &e = d->variables[jobs.prusr_index];
            char label[PRINT_NAME_LABEL_SIZE];
            const int n = print_name_label(label, e.name, e.length);
            print_label_and_value(label, n, e.value, PRINT_EQN_FORMATTED);
            jobs.prusr_index--;
            return E_INTERRUPTIBLE;
        }
        if (jobs.prusr_phase == PRUSR_VARIABLES) {
            print_annunciator(false);
            return E_NONE;
        }
        // The blank line separates the two parts, so it is left out when there are no variables
        // above it.
        if (d->variable_count > 0) print_line(nullptr, 0, true);
        // The index now counts up through the labels, and the first one is printed in this same
        // call.
        jobs.prusr_phase = PRUSR_LABELS;
        jobs.prusr_index = 0;
    }
    if (jobs.prusr_index < d->label_count) {
        const LabelEntry &e = d->labels[jobs.prusr_index];
        char line[16];
        int n = 0;
        if (e.length > 0) {
            disp_append_bytes(line, sizeof line, &n, "LBL \"", 5);
            disp_append_bytes(line, sizeof line, &n, e.name, e.length);
            disp_append_char(line, sizeof line, &n, '"');
        } else if (jobs.prusr_index == d->label_count - 1) {
            disp_append_bytes(line, sizeof line, &n, ".END.", 5);
        } else {
            disp_append_bytes(line, sizeof line, &n, "END", 3);
        }
        print_text_wrapped(line, n, true);
        jobs.prusr_index++;
        return E_INTERRUPTIBLE;
    }
    print_annunciator(false);
    return E_NONE;
}

// ---- PRP and LIST -------------------------------------------------------------------------------
ErrorCode cmd_prp(CommandArg *arg) {
    // The current program is the default, and an empty name below leaves it unchanged.
    DirSlot program{prog_state().pos.dir, prog_state().pos.program};
    if (arg->kind == AK_LABEL_REF) {
        // The argument holds a directory id, not a pointer, so a directory or label that cannot be
        // found is reported as a missing label.
        Directory *d = dir_by_id(arg->target);
        LabelEntry *l = d != nullptr ? prog_label_at(d, arg->payload.num) : nullptr;
        if (l == nullptr) return E_LABEL_NOT_FOUND;
        program = DirSlot{d->id, l->program};
    } else if (arg->kind == AK_NAME) {
        if (arg->length > 0) {
            ProgramPosition found{};
            if (!prog_find_global_label(arg->payload.text, arg->length, &found)) return E_LABEL_NOT_FOUND;
            program = DirSlot{found.dir, found.program};
        }
    } else {
        return E_INVALID_TYPE;
    }
    // Tested after the label is resolved, so an unknown label is reported even with the printer
    // off. The running gate does not apply here.
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    // The two -1 values take the places where LIST passes its starting offset and its argument.
    return print_listing_start(program, -1, -1, false);
}

ErrorCode cmd_list(CommandArg *arg) {
    if (arg->kind != AK_NUMBER) return E_INVALID_TYPE;
    // Zero succeeds without printing, even when the printer is off.
    if (arg->payload.num == 0) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    return print_listing_start(DirSlot{prog_state().pos.dir, prog_state().pos.program}, prog_state().pos.offset, arg->payload.num,
                               false);
}

// ---- ADV, PRLCD, DELAY and the switches ---------------------------------------------------------
ErrorCode cmd_adv(CommandArg *) {
    // Unlike the other commands here, ADV succeeds quietly when the printer is off.
    if (!flag_is_set(FLAG_PRINTER) || blocked_while_running()) return E_NONE;
    print_annunciator(true);
    print_line(nullptr, 0, true);
    print_annunciator(false);
    return E_NONE;
}

ErrorCode cmd_prlcd(CommandArg *) {
    if (blocked_while_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    // The result is held until the annunciator is off, so that a failed print does not leave it
    // on.
    const ErrorCode err = print_lcd();
    print_annunciator(false);
    return err;
}

// The printer has no speed to set: DELAY only checks its argument.
ErrorCode cmd_delay(CommandArg *) {
    // Static, so the text is converted once, at the first call.
    static const CalcReal limit = real_from_string("1.95");
    const RealValue *x = val_as_real(stack_x());
    if (x == nullptr) return E_INVALID_TYPE;
    // The sign is ignored and the limit itself is refused: 1.94 and -1.94 pass, 1.95 and -1.95 do
    // not.
    return real_ge(real_abs(x->x), limit) ? E_INVALID_DATA : E_NONE;
}

// Sets both flags of a pair, so a command's outcome does not depend on the mode before it. It
// returns E_NONE so that the commands can pass the result straight on.
static ErrorCode set_print_flags(int a, bool a_on, int b, bool b_on) {
    flag_put(a, a_on);
    flag_put(b, b_on);
    return E_NONE;
}
// Turns on printing from running programs as well, which opens the gate in blocked_while_running.
ErrorCode cmd_pron(CommandArg *) { return set_print_flags(FLAG_PRINTER, true, FLAG_PRINT_RUNNING, true); }
ErrorCode cmd_proff(CommandArg *) { return set_print_flags(FLAG_PRINTER, false, FLAG_PRINT_RUNNING, false); }
// The trace and stack flags together form the mode: both off for MAN, stack alone for NORM, trace
// alone for TRACE.
ErrorCode cmd_man(CommandArg *) { return set_print_flags(FLAG_PRINT_TRACE, false, FLAG_PRINT_STACK, false); }
ErrorCode cmd_norm(CommandArg *) { return set_print_flags(FLAG_PRINT_TRACE, false, FLAG_PRINT_STACK, true); }
ErrorCode cmd_trace(CommandArg *) { return set_print_flags(FLAG_PRINT_TRACE, true, FLAG_PRINT_STACK, false); }

// ---- registration ---------------------------------------------------------------------------------
static void print_stack_for_trace(bool whole_stack) {
    // The null argument tells both commands that this is a trace: they skip the running gate, the
    // leading blank line and the element job. Their error codes are dropped.
    if (whole_stack)
        cmd_prstk(nullptr);
    else
        cmd_prx(nullptr);
}

// Hands the stack code a callback, so tracing can print through the commands above.
void print_register() { stack_set_printer(print_stack_for_trace); }
