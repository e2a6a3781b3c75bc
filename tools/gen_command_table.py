#!/usr/bin/env python3
"""Writes the command table's C++ from tools/commands.tsv.

Usage: gen_command_table.py [COMMANDS_TSV [ENGINE_CORE_DIR]]

Outputs, in engine/core/ unless another directory is given:
  command_numbers.h      the CMD_ names of the command numbers (an enum)
  command_table_data.inc the table's rows (command_table.cpp includes it)
  command_alias_data.inc the alternative spellings of names
  command_handlers.h     every handler's declaration and each group's list
  command_handlers.cpp   the groups' {command, handler} lists and
                         command_bind_all_handlers

The rows are checked while they are read (numbers in order, names unique,
flag and type names known), and the outputs are plain C++, so the build needs
neither this script nor its input.  The order of the table is part of every
stored format and must never change.
"""

import re
import sys
from pathlib import Path

COUNT = 570

# Glyphs that names and aliases use, as codes of the calculator character set.
GLYPHS = {
    "÷": 0, "×": 1, "Σ": 5, "≤": 9, "≥": 11, "≠": 12, "↓": 14, "→": 15,
    "←": 16, "^": 30, "↑": 94,
}

# A handler cell "group:flag": the shared one-flag handler, cmd_flag_command<N>.
FLAG_HANDLER = "flag"

FLAG_BITS = {
    "PROGRAM_ONLY": 0x01, "IMMEDIATE": 0x02, "HIDDEN": 0x04,
    "NOT_PROGRAMMABLE": 0x08, "NO_HOLD_NAME": 0x10,
    "RAW_SPECIAL": 0x20, "RAW_NOT_WRITTEN": 0x40,
}

ARG_TYPES = [
    "NONE", "REG_OR_VAR", "LOOP_VAR", "VAR_NAME", "SMALL_COUNT", "DIGITS",
    "FLAG", "NUMBER", "FUNC", "LABEL", "ASSIGN_KEY", "KEY_PICK", "PROGRAM",
    "REAL_VAR", "MATRIX_VAR", "MATRIX_ITEM", "LIST_ITEM", "EQUATION",
    "DIRECTORY", "LONG_TEXT", "SPECIAL",
]

NO_NAME = "(no name)"


def fail(msg):
    sys.exit("gen_command_table: " + msg)


def encode(text, allow_marks=True):
    """Text with {marked runs} -> bytes of the calculator character set."""
    out = []
    marked = False
    for ch in text:
        if ch == "{" and allow_marks:
            marked = True
            continue
        if ch == "}" and allow_marks:
            marked = False
            continue
        if ch in GLYPHS:
            code = GLYPHS[ch]
        elif 32 <= ord(ch) < 127:
            code = ord(ch)
        else:
            fail("unknown character %r in %r" % (ch, text))
        if marked:
            code += 128
            if code <= 138:
                fail("marked character below 139 in %r" % text)
        out.append(code)
    return bytes(out)


def c_bytes(b):
    """Bytes -> a C string literal (octal escapes outside printable ASCII)."""
    s = ""
    for x in b:
        if 32 <= x < 127 and chr(x) not in '"\\?':
            s += chr(x)
        else:
            s += "\\%03o" % x
    return '"' + s + '"'


def hex_byte(text, where):
    if text == "-":
        return 0
    if not re.fullmatch(r"[0-9A-F]{2}", text):
        fail("%s: bad hex byte %r" % (where, text))
    return int(text, 16)


class Command:
    pass


def read(path):
    commands, aliases = [], []
    for lineno, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        where = "%s:%d" % (path.name, lineno)
        if cells[0] == "alias":
            if len(cells) != 3:
                fail("%s: an alias row has 3 cells" % where)
            aliases.append((cells[1], int(cells[2])))
            continue
        if len(cells) not in (10, 11):
            fail("%s: %d cells" % (where, len(cells)))
        c = Command()
        c.number = int(cells[0])
        if c.number != len(commands):
            fail("%s: row %d out of order" % (where, c.number))
        c.enum = None if cells[1] == "-" else cells[1]
        if c.enum is not None and not re.fullmatch(r"CMD_[A-Z0-9_]+", c.enum):
            fail("%s: bad enum name %r" % (where, c.enum))
        c.text = "" if cells[2] == NO_NAME else cells[2]
        c.name = encode(c.text)
        if len(c.name) > 11:
            fail("%s: name too long" % where)
        c.flags = 0
        if cells[3] != "-":
            for f in cells[3].split("|"):
                if f not in FLAG_BITS:
                    fail("%s: unknown flag %r" % (where, f))
                c.flags |= FLAG_BITS[f]
        if cells[4] not in ARG_TYPES:
            fail("%s: unknown argument type %r" % (where, cells[4]))
        c.arg_type = ARG_TYPES.index(cells[4])
        c.arg_count = int(cells[5])
        c.kind_mask = hex_byte(cells[6], where)
        op = cells[7]
        if op == "-":
            c.opcode = (0, 0)
        elif re.fullmatch(r"[0-9A-F]{2}", op):
            c.opcode = (0, int(op, 16))
        elif re.fullmatch(r"[0-9A-F]{4}", op):
            c.opcode = (int(op[:2], 16), int(op[2:], 16))
        else:
            fail("%s: bad opcode %r" % (where, op))
        c.string_opcode = hex_byte(cells[8], where)
        h = cells[9]
        c.group = c.handler = None
        c.has_handler = h != "none"
        if h not in ("none", "default"):
            m = re.fullmatch(r"(\w+):(\w+)", h)
            if not m:
                fail("%s: bad handler %r" % (where, h))
            c.group, c.handler = m.group(1), m.group(2)
        c.note = cells[10] if len(cells) > 10 else ""
        commands.append(c)
    if len(commands) != COUNT:
        fail("%d commands" % len(commands))
    enums = [c.enum for c in commands if c.enum]
    if len(set(enums)) != len(enums):
        fail("an enum name is used twice")
    for c in commands:
        if c.text and not c.enum:
            fail("command %d has a name but no enum name" % c.number)
    owner = {}
    for c in commands:
        if c.handler == FLAG_HANDLER:
            continue
        if c.handler and owner.setdefault(c.handler, c.group) != c.group:
            fail("handler %s is in two groups" % c.handler)
    for text, n in aliases:
        if not 0 <= n < COUNT or not commands[n].text:
            fail("alias %r names command %d" % (text, n))
    return commands, aliases


HEAD = "// Generated by tools/gen_command_table.py from tools/commands.tsv: do not edit by hand.\n"


def numbers_h(commands):
    out = [HEAD,
           "// The command numbers the code names: a command's number is its index\n"
           "// in command_table.\n"
           "#pragma once\n\n"
           "enum CommandNumber : int {\n"]
    for c in commands:
        if c.enum:
            note = "  // " + c.note if c.note else ""
            out.append("    %s = %d,%s\n" % (c.enum, c.number, note))
    out.append("};\n")
    return "".join(out)


def table_inc(commands):
    out = [HEAD,
           "// The order is part of every stored format (program steps, the state\n"
           "// file, skin macros): never insert, remove or reorder entries.\n"
           "// {handler, name, flags, string_opcode, opcode, name_length,\n"
           "//  arg_type, arg_count, kind_mask}\n"]
    for c in commands:
        h = "CMD_DEFAULT_HANDLER" if c.has_handler else "nullptr"
        out.append("    {%s, %s, 0x%02X, 0x%02X, {0x%02X, 0x%02X}, %d, %d, %d, 0x%02X}, // %3d %s\n" % (
            h, c_bytes(c.name), c.flags, c.string_opcode, c.opcode[0], c.opcode[1],
            len(c.name), c.arg_type, c.arg_count, c.kind_mask, c.number, c.text or NO_NAME))
    return "".join(out)


def alias_inc(aliases):
    out = [HEAD,
           "// Alternative spellings accepted by name lookup, compared byte for byte\n"
           "// before the table's own names.\n"
           "// {name, length, command}; the list ends with command -1.\n"]
    for text, n in aliases:
        b = encode(text, allow_marks=False)
        out.append("    {%s, %d, %d}, // %s\n" % (c_bytes(b), len(b), n, text))
    out.append('    {"", 0, -1},\n')
    return "".join(out)


def groups_of(commands):
    groups = {}
    for c in commands:
        if c.group:
            groups.setdefault(c.group, []).append(c)
    return groups


def handlers_h(commands):
    out = [HEAD,
           "// Every command handler, and each group's {command, handler} list that\n"
           "// command_bind_all_handlers installs (tests bind a group on its own).\n"
           "#pragma once\n\n"
           '#include "core/command_table.h"\n\n'
           "// The commands whose whole work is one flag, set, cleared or inverted (the\n"
           "// modes of several areas) share one handler, told its command by the\n"
           "// template argument: one table in commands/mode_commands.cpp says which\n"
           "// flag and how.  E_INTERNAL_ERROR for a command not in it.\n"
           "ErrorCode mode_run_flag_command(int command);\n"
           "template <int command>\n"
           "ErrorCode cmd_flag_command(CommandArg *) {\n"
           "    return mode_run_flag_command(command);\n"
           "}\n"]
    for g, cs in groups_of(commands).items():
        out.append("\n")
        seen = set()
        for c in cs:
            if c.handler not in seen and c.handler != FLAG_HANDLER:
                seen.add(c.handler)
                out.append("ErrorCode %s(CommandArg *arg);\n" % c.handler)
        out.append("extern const CommandBinding %s_bindings[];\n" % g)
        out.append("extern const int %s_binding_count;\n" % g)
    return "".join(out)


def handlers_cpp(commands):
    groups = groups_of(commands)
    out = [HEAD, '#include "core/command_handlers.h"\n']
    for g, cs in groups.items():
        out.append("\nconst CommandBinding %s_bindings[] = {\n" % g)
        for c in cs:
            number = c.enum or "%d" % c.number
            handler = "cmd_flag_command<%s>" % number if c.handler == FLAG_HANDLER else c.handler
            out.append("    {%s, %s},\n" % (number, handler))
        out.append("};\n")
        out.append("const int %s_binding_count = %d;\n" % (g, len(cs)))
    out.append("\nvoid command_bind_all_handlers() {\n")
    for g in groups:
        out.append("    command_bind_handlers(%s_bindings, %s_binding_count);\n" % (g, g))
    out.append("}\n")
    return "".join(out)


def main():
    here = Path(__file__).resolve().parent
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "commands.tsv"
    outdir = Path(sys.argv[2]) if len(sys.argv) > 2 else here.parent / "engine" / "core"
    commands, aliases = read(src)
    files = {
        "command_numbers.h": numbers_h(commands),
        "command_table_data.inc": table_inc(commands),
        "command_alias_data.inc": alias_inc(aliases),
        "command_handlers.h": handlers_h(commands),
        "command_handlers.cpp": handlers_cpp(commands),
    }
    for name, text in files.items():
        (outdir / name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
