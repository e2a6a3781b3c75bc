// Command numbers the command keys and the argument prompts treat apart.
// Kept out of keys.h: command modules declare some of the same names.
#pragma once

#include "display/menu_user.h"   // the assignment and KEY n steps

// Which command numbers the key paths know by name.
constexpr int CMD_STO = 29;
constexpr int CMD_RCL = 34;
constexpr int CMD_CLV = 62;
constexpr int CMD_CLALL_ASK = 69;   // asks "Clear All Memory?"
constexpr int CMD_KEYG = 114;
constexpr int CMD_KEYX = 115;
constexpr int CMD_PRV = 130;
constexpr int CMD_GTO_DOT = 152;
constexpr int CMD_GTO_DOT_DOT = 153;
constexpr int CMD_STOP = 154;
constexpr int CMD_ASSIGN = 162;
constexpr int CMD_ASSIGN_KEY = 163;   // the custom key of ASSIGN
constexpr int CMD_DIM = 234;
constexpr int CMD_INDEX = 251;
constexpr int CMD_STOEL = 281;
constexpr int CMD_SIMQ = 299;
constexpr int CMD_GOTO_ROW = 303;
constexpr int CMD_GOTO_COLUMN = 304;
constexpr int CMD_A_THRU_F = 305;
constexpr int CMD_LCLV = 343;
constexpr int CMD_FUNC = 348;
constexpr int CMD_RTNERR = 353;
constexpr int CMD_PRP = 129;
constexpr int CMD_CLP = 61;
constexpr int CMD_ASTO = 44;
constexpr int CMD_ARCL = 45;
constexpr int CMD_MVAR = 110;
constexpr int CMD_GSTO = 448;
constexpr int CMD_GRCL = 449;
constexpr int CMD_RAISE = 488;
constexpr int CMD_CRDIR = 500;
constexpr int CMD_UNITS = 529;
