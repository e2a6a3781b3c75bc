#!/usr/bin/env python3
"""Writes engine/equations/eqn_editor_tables.inc: the equation editor's own
menus, its extra names, the function catalogue and the insertion table.

Usage: gen_eqn_editor_tables.py [ENGINE_DIR]

Commands are named as the command table spells them without its
droppable-letter marks; their numbers come from the trailing comments of
engine/core/command_table_data.inc, so the tables cannot drift from it.  A
name of the extra-name list means that extra name (id 1000 + its index)
wherever it appears.  The output is a plain C++ initialiser: the build needs
neither this script nor Python.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gen_command_table import c_bytes  # noqa: E402
from gen_menu_table import command_names, plain, resolve, GLYPHS  # noqa: E402

ITEM_COMMAND = 0x1000
ITEM_SUBMENU = 0x3000
NULL_CMD = 43

# {x} marks letters a narrow label may drop; "*" after the name: no "(".
EXTRA = ["XCOORD", "YCOORD", "RADIUS", "ANGLE", "INT", "FOR", "BR{EA}K*",
         "CONT{INUE}*", "SIZES", "MROWS", "MCOLS", "TRN", "IDIV", "SEQ", "MAX",
         "MIN", "REGX*", "REGY*", "REGZ*", "REGT*", "ST{AC}K{[}*", "M{EA}NX*",
         "M{EA}NY*", "SDEVX*", "SDEVY*", "SIZEC", "FLOW", "#T", "TAIL"]

# Extra names shown by another name in the function catalogue.
EXTRA_ALIAS = {"STACK": "STACK["}

MENUS = [
    # id, parent, ring, keys ("name" or ("name", title) or (">", submenu, title))
    (1000, -1, "1000-1003", [("IF?", "IF"), "FOR", "BREAK", "CONTINUE", "SEQ", "XEQ"]),
    (1001, -1, "1000-1003", [("GSTO", "L"), ("LSTO", "LL"), ("GRCL", "G"), ("SVAR", "S"),
                             "MAX", "MIN"]),
    (1002, -1, "1000-1003", ["STOP", "VIEW", (">", 1004, "TYPES"), ("GETITEM", "ITEM"),
                             ("Σ+", [5]), ("Σ-", [3])]),
    (1003, -1, "1000-1003", ["DATE", "TIME", ("&&", "AND"), ("||", "OR"), ("^^", "XOR"),
                             ("!", "NOT")]),
    (1004, 1002, "1004-1005", ["REAL?", "CPX?", "MAT?", "CPXMAT?", "STR?", "LIST?"]),
    (1005, 1002, "1004-1005", ["EQN?", "UNIT?", "TYPE?", "", "", ""]),
    (1006, -1, "1006-1007", ["NEWMAT", "INVRT", "DET", "TRANS", "FNRM", "RNRM"]),
    (1007, -1, "1006-1007", ["DOT", "CROSS", "UVEC", "RSUM", "MROWS", "MCOLS"]),
    (1008, -1, "1008-1009", ["BASE+", "BASE-", "BASE×", "BASE÷", "BASE+/-", ""]),
    (1009, -1, "1008-1009", ["AND", "OR", "XOR", "NOT", "", ""]),
    (1010, -1, "1010-1013", ["XCOORD", "YCOORD", "RADIUS", "ANGLE", "RCOMPLX", "PCOMPLX"]),
    (1011, -1, "1010-1013", ["→DEG", "→RAD", "→HR", "→HMS", "HMS+", "HMS-"]),
    (1012, -1, "1010-1013", ["IP", "FP", "INT", "RND", "TRN", ""]),
    (1013, -1, "1010-1013", ["ABS", "SIGN", "IDIV", "MOD", "→DEC", "→OCT"]),
    (1014, -1, "1014-1017", ["SINH", "ASINH", "COSH", "ACOSH", "TANH", "ATANH"]),
    (1015, -1, "1014-1017", ["LN1+X", "E↑X-1", "DATE+", "DDAYS", "", "NN→S"]),
    (1016, -1, "1014-1017", ["N→S", "S→N", "N→C", "C→N", "APPEND", "EXTEND"]),
    (1017, -1, "1014-1017", ["HEAD", "TAIL", "LENGTH", "POS", "SUBSTR", "REV"]),
    (1018, -1, None, ["REGX", "REGY", "REGZ", "REGT", "LASTX", "STACK["]),
    (1019, -1, "1019-1022", ["MEANX", "MEANY", "SDEVX", "SDEVY", "WMEAN", "CORR"]),
    (1020, -1, "1019-1022", ["FCSTX", "FCSTY", "SLOPE", "YINT", "", "ΣN"]),
    (1021, -1, "1019-1022", ["ΣX", "ΣX2", "ΣY", "ΣY2", "ΣXY", "ΣLNX"]),
    (1022, -1, "1019-1022", ["ΣLNX2", "ΣLNY", "ΣLNY2", "ΣLNXLNY", "ΣXLNY", "ΣYLNX"]),
    (1023, -1, "1023-1024", ["N", "I%YR", "PV", "PMT", "FV", "SIZEC"]),
    (1024, -1, "1023-1024", ["SPPV", "SPFV", "USPV", "USFV", "FLOW", "#T"]),
]

FUNCTIONS = """
ABS ACOS ACOSH AND ANGLE APPEND / ASIN ASINH ATAN ATANH BASE+ BASE- /
BASE× BASE÷ BASE+/- BREAK COMB CONTINUE / CORR COS COSH CPX? CPXMAT? CROSS /
C→N DATE DATE+ DDAYS DET DOT / EQN? EVALN EXTEND E↑X E↑X-1 FCSTX /
FCSTY FLOW FNRM FOR FP FV / GAMMA HEAD HMS+ HMS- IDIV IF? /
INT INVRT IP I%YR LASTX LENGTH / LN LN1+X LOG LIST? MAT? MAX /
MEANX MEANY MIN MOD MCOLS MROWS / N N! NEWLIST NEWMAT NOT N→C /
N→S NN→S OR PERM PCOMPLX PMT / POS PV RADIUS RAN RCOMPLX REAL? /
REGX REGY REGZ REGT REV RND / RNRM RSUM SDEVX SDEVY SEED SEQ /
SIGN SIN SINH SIZEC SIZES SLOPE / SPFV SPPV SQRT STACK STOP STR? /
SUBSTR S→N TAN TANH TIME TRANS / TRN TYPE? #T UNIT? USFV USPV /
UVEC VIEW WMEAN XCOORD XEQ XOR / X↑2 TAIL YCOORD YINT Y↑X 1/X /
10↑X ΣX ΣX2 ΣY ΣY2 ΣXY / ΣN ΣLNX ΣLNX2 ΣLNY ΣLNY2 ΣLNXLNY /
ΣXLNY ΣYLNX →DEC →DEG →HMS →HR / →OCT →RAD - - - -
"""

# (command, inserted text): a str is ASCII, a list holds character codes.
INSERTS = [
    ("Y↑X", [30]), ("+", "+"), ("-", "-"), ("×", [1]), ("÷", [0]),
    ("Σ+", [5, ord("(")]), ("Σ-", [3, ord("(")]), ("1/X", "INV("), ("X↑2", "SQ("),
    ("E↑X", "EXP("), ("10↑X", "ALOG("), ("E↑X-1", "EXPM1("), ("LN1+X", "LNP1("),
    ("AND", "BAND("), ("OR", "BOR("), ("XOR", "BXOR("), ("NOT", "BNOT("),
    ("&&", "AND"), ("||", "OR"), ("^^", "XOR"), ("!", "NOT"),
    ("BASE+", "BADD("), ("BASE-", "BSUB("), ("BASE×", "BMUL("), ("BASE÷", "BDIV("),
    ("BASE+/-", "BNEG("), ("DATE+", "DATE("), ("HMS+", "HMSADD("), ("HMS-", "HMSSUB("),
    ("N!", "FACT("), ("→DEG", "DEG("), ("→RAD", "RAD("), ("→HR", "HRS("), ("→HMS", "HMS("),
    ("→DEC", "DEC("), ("→OCT", "OCT("), ("SIGN", "SGN("), ("DATE", "CDATE"),
    ("TIME", "CTIME"), ("RAN", "RAN#"), ("GSTO", "L("), ("LSTO", "LL("), ("GRCL", "G("),
    ("SVAR", "S("), ("IF?", "IF("), ("GETITEM", "ITEM("), ("EVALN", "EVALN("),
    ("XEQ", "XEQ("), ("STOP", "STOP("), ("RCOMPLX", "RCOMPLX("), ("PCOMPLX", "PCOMPLX("),
    ("N", "N("), ("I%YR", "I%YR("), ("PV", "PV("), ("PMT", "PMT("), ("FV", "FV("),
    ("HEAD", "HEAD("), ("VIEW", "VIEW("),
]


def fail(msg):
    sys.exit("gen_eqn_editor_tables: " + msg)


def marked_bytes(text):
    """'BR{EA}K' -> bytes with bit 7 on the braced letters."""
    out, high = [], False
    for ch in text:
        if ch == "{":
            high = True
        elif ch == "}":
            high = False
        else:
            code = GLYPHS.get(ch, ord(ch))
            out.append(code | (0x80 if high else 0))
    return out


def extra_plain(entry):
    return plain(entry.rstrip("*"))


class Names:
    def __init__(self, inc):
        self.by_plain = {}
        for n, name in command_names(inc).items():
            if name:
                self.by_plain.setdefault(plain(name), []).append(n)
        self.extra = {extra_plain(e): 1000 + i for i, e in enumerate(EXTRA)}

    def command(self, name):
        return resolve(name, self.by_plain)

    def item(self, name):
        """A name -> a command number or an extra-name id."""
        if name in ("", "-"):
            return NULL_CMD
        name = EXTRA_ALIAS.get(name, name)
        if name in self.extra:
            return self.extra[name]
        return self.command(name)


def title_of(t):
    return t if isinstance(t, list) else [ord(c) for c in t]


def item_c(names, key):
    if isinstance(key, tuple) and key[0] == ">":
        return "{%d, %d, %s}" % (ITEM_SUBMENU | key[1], len(title_of(key[2])),
                                 c_bytes(title_of(key[2]))), "submenu %d" % key[1]
    if isinstance(key, tuple):
        n = names.command(key[0])
        t = title_of(key[1])
        return "{%d, %d, %s}" % (n, len(t), c_bytes(t)), "%s titled" % key[0]
    n = names.item(key)
    return "{%d, 0, \"\"}" % (ITEM_COMMAND | n), key or "blank"


def ring_links(menus):
    links = {}
    rings = {}
    for mid, _, ring, _ in menus:
        if ring:
            rings.setdefault(ring, []).append(mid)
    for ids in rings.values():
        for i, mid in enumerate(ids):
            links[mid] = (ids[(i + 1) % len(ids)], ids[i - 1])
    return links


def main():
    engine = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "engine"
    names = Names(engine / "core" / "command_table_data.inc")
    out = ["// Generated by tools/gen_eqn_editor_tables.py: do not edit by hand.",
           "// Menu ids 1000-1024 are stored in the state file: never reorder them.",
           ""]
    out.append("const MenuDef eqn_editor_menus[EQN_MENU_COUNT] = {")
    links = ring_links(MENUS)
    for mid, parent, _, keys in MENUS:
        nxt, prv = links.get(mid, (-1, -1))
        out.append("    // %d" % mid)
        out.append("    {%d, %d, %d, {" % (parent, nxt, prv))
        if len(keys) != 6:
            fail("menu %d has %d keys" % (mid, len(keys)))
        for key in keys:
            c, note = item_c(names, key)
            out.append("        %s,  // %s" % (c, note))
        out.append("    }},")
    out.append("};")
    out.append("")
    out.append("const EqnExtraName eqn_extra_names[EQN_EXTRA_COUNT] = {")
    for i, e in enumerate(EXTRA):
        b = marked_bytes(e.rstrip("*"))
        out.append("    {%s, %d, %s},  // %d %s" % (c_bytes(b), len(b),
                                                  "true" if e.endswith("*") else "false",
                                                  1000 + i, extra_plain(e)))
    out.append("};")
    out.append("")
    rows = [r.split() for r in " ".join(FUNCTIONS.split()).split(" / ")]
    if len(rows) != 26 or any(len(r) != 6 for r in rows):
        fail("function catalogue is not 26 rows of 6")
    out.append("const int16_t eqn_function_table[EQN_FUNCTION_ROWS][6] = {")
    for r in rows:
        out.append("    {%s},  // %s" % (", ".join(str(names.item(n)) for n in r), " ".join(r)))
    out.append("};")
    out.append("")
    if len(INSERTS) != 58:
        fail("%d insertions" % len(INSERTS))
    out.append("const EqnInsertion eqn_insert_table[] = {")
    for cmd, text in INSERTS:
        b = title_of(text)
        out.append("    {%d, %d, %s},  // %s" % (names.command(cmd), len(b), c_bytes(b), cmd))
    out.append("    {%d, 0, \"\"},  // end" % NULL_CMD)
    out.append("};")
    (engine / "equations" / "eqn_editor_tables.inc").write_text("\n".join(out) + "\n",
                                                                 encoding="utf-8")


if __name__ == "__main__":
    main()
