// The command table's storage, name lookup and handler binding.
#include "core/command_table.h"

ErrorCode cmd_not_yet_implemented(CommandArg *) { return E_NOT_YET_IMPLEMENTED; }

#define CMD_DEFAULT_HANDLER cmd_not_yet_implemented

// Writable only so that the binding functions can fill in handlers; every
// other reader goes through the const command_table.  Sized by its data, so
// that a missing or extra entry fails to compile instead of leaving zeros.
static CommandEntry command_entries[] = {
#include "core/command_table_data.inc"
};

#undef CMD_DEFAULT_HANDLER

static_assert(sizeof(command_entries) / sizeof(command_entries[0]) == CMD_COUNT,
              "the command table has exactly CMD_COUNT entries");

constinit const CommandEntry (&command_table)[CMD_COUNT] = command_entries;

const CommandAlias command_aliases[] = {
#include "core/command_alias_data.inc"
};

int key_find_command_by_name(const char *text, int length) {
    if (text == nullptr || length <= 0)
        return -1;
    for (const CommandAlias *a = command_aliases; a->command != -1; a++) {
        if (a->length != length)
            continue;
        int i = 0;
        while (i < length && a->name[i] == text[i])
            i++;
        if (i == length)
            return a->command;
    }
    for (int n = 0; n < CMD_COUNT; n++) {
        const CommandEntry &e = command_table[n];
        if ((e.flags & CMD_HIDDEN) != 0 || e.name_length != length)
            continue;
        int i = 0;
        while (i < length
               && command_fold_name_byte(static_cast<unsigned char>(e.name[i]))
                      == command_fold_name_byte(static_cast<unsigned char>(text[i])))
            i++;
        if (i == length)
            return n;
    }
    return -1;
}

bool command_bind_handlers(const CommandBinding *bindings, int count) {
    bool all = true;
    for (int i = 0; i < count; i++) {
        const CommandBinding &b = bindings[i];
        if (!command_is_valid(b.command) || b.handler == nullptr) {
            all = false;
            continue;
        }
        CommandEntry &e = command_entries[b.command];
        // Null stays null: those commands must never reach a handler call.
        if (e.handler == nullptr
            || (e.handler != cmd_not_yet_implemented && e.handler != b.handler)) {
            all = false;
            continue;
        }
        e.handler = b.handler;
    }
    return all;
}

void command_reset_handlers() {
    for (CommandEntry &e : command_entries)
        if (e.handler != nullptr)
            e.handler = cmd_not_yet_implemented;
}

bool command_has_default_handler(int n) {
    return command_is_valid(n) && command_table[n].handler == cmd_not_yet_implemented;
}
