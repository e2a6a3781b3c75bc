// The calculator character set's special codes, each under one name, for
// the engine and the front end alike.  Codes 32-126 are ASCII except 94, the
// up arrow; the fonts and host_chars_to_utf8 draw and convert the rest.
#pragma once

constexpr unsigned char CHAR_DIVIDE = 0;         // division sign
constexpr unsigned char CHAR_MULTIPLY = 1;       // multiplication sign
constexpr unsigned char CHAR_SQRT = 2;
constexpr unsigned char CHAR_INTEGRAL = 3;
constexpr unsigned char CHAR_GRAY_BLOCK = 4;
constexpr unsigned char CHAR_SIGMA = 5;          // capital sigma
constexpr unsigned char CHAR_LINE_MARK = 6;      // solid right-pointing triangle: the current line
constexpr unsigned char CHAR_PI = 7;
constexpr unsigned char CHAR_INV_QUESTION = 8;
constexpr unsigned char CHAR_LESS_EQUAL = 9;
constexpr unsigned char CHAR_LINE_FEED = 10;
constexpr unsigned char CHAR_GREATER_EQUAL = 11;
constexpr unsigned char CHAR_NOT_EQUAL = 12;
constexpr unsigned char CHAR_RETURN_ARROW = 13;
constexpr unsigned char CHAR_DOWN_ARROW = 14;
constexpr unsigned char CHAR_RIGHT_ARROW = 15;
constexpr unsigned char CHAR_LEFT_ARROW = 16;
constexpr unsigned char CHAR_MICRO = 17;
constexpr unsigned char CHAR_POUND = 18;
constexpr unsigned char CHAR_DEGREE = 19;
constexpr unsigned char CHAR_ANGSTROM = 20;
constexpr unsigned char CHAR_N_TILDE = 21;
constexpr unsigned char CHAR_A_DIAERESIS = 22;
constexpr unsigned char CHAR_ANGLE = 23;         // the polar mark of complex numbers
constexpr unsigned char CHAR_EXPONENT = 24;      // the small "E" of numbers
constexpr unsigned char CHAR_AE = 25;
constexpr unsigned char CHAR_ELLIPSIS = 26;
constexpr unsigned char CHAR_ESCAPE = 27;
constexpr unsigned char CHAR_O_DIAERESIS = 28;
constexpr unsigned char CHAR_U_DIAERESIS = 29;
constexpr unsigned char CHAR_POWER = 30;         // the power sign stored in unit texts
constexpr unsigned char CHAR_SELECT_MARK = 31;   // bullet; also what a character outside the set becomes
constexpr unsigned char CHAR_UP_ARROW = 94;
constexpr unsigned char CHAR_APPEND = 127;       // the append mark of ALPHA text
constexpr unsigned char CHAR_NARROW_COLON = 128;
constexpr unsigned char CHAR_SMALL_Y = 129;
constexpr unsigned char CHAR_OHM = 130;
constexpr unsigned char CHAR_SMALL_T = 131;
constexpr unsigned char CHAR_SMALL_L = 132;
constexpr unsigned char CHAR_SMALL_A = 133;
constexpr unsigned char CHAR_MARK_OTHER_DIR = 134;  // current line, program elsewhere
constexpr unsigned char CHAR_MARK_LOCKED = 135;     // current line, program locked
constexpr unsigned char CHAR_LEFT_GUILLEMET = 136;
constexpr unsigned char CHAR_RIGHT_GUILLEMET = 137;
constexpr unsigned char CHAR_PRINTED_NEWLINE = 138;   // the glyph of code 10
