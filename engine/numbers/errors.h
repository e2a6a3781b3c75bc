// ErrorCode: what every command handler returns.  0 is success; 12 and 13
// answer tests; 14, 29 and 32 are control codes without text; the others
// index error_table.  -1 is the text RAISE or RTNERR put in custom_error_text.
#pragma once

using ErrorCode = int;

enum : int {
    E_CUSTOM = -1,
    E_NONE = 0,
    E_ALPHA_DATA_IS_INVALID = 1,
    E_OUT_OF_RANGE = 2,
    E_DIVIDE_BY_0 = 3,
    E_INVALID_TYPE = 4,
    E_INVALID_DATA = 5,
    E_NONEXISTENT = 6,
    E_DIMENSION_ERROR = 7,
    E_TOO_FEW_ARGUMENTS = 8,
    E_SIZE_ERROR = 9,
    E_STACK_DEPTH_ERROR = 10,
    E_RESTRICTED_OPERATION = 11,
    E_YES = 12,
    E_NO = 13,
    E_STOP = 14,
    E_LABEL_NOT_FOUND = 15,
    E_NO_REAL_VARIABLES = 16,
    E_NO_COMPLEX_VARIABLES = 17,
    E_NO_MATRIX_VARIABLES = 18,
    E_NO_LIST_VARIABLES = 19,
    E_NO_EQUATION_VARIABLES = 20,
    E_NO_NAMED_EQUATIONS = 21,
    E_NO_OTHER_VARIABLES = 22,
    E_NO_MENU_VARIABLES = 23,
    E_STAT_MATH_ERROR = 24,
    E_INVALID_FORECAST_MODEL = 25,
    E_SINGULAR_MATRIX = 26,
    E_SOLVE_SOLVE = 27,
    E_INTEG_INTEG = 28,
    E_RUN = 29,
    E_INTERRUPTED = 30,
    E_PRINTING_IS_DISABLED = 31,
    E_INTERRUPTIBLE = 32,
    E_NO_VARIABLES = 33,
    E_INSUFFICIENT_MEMORY = 34,
    E_NOT_YET_IMPLEMENTED = 35,
    E_INTERNAL_ERROR = 36,
    E_SUSPICIOUS_OFF = 37,
    E_RTN_STACK_FULL = 38,
    E_NUMBER_TOO_LARGE = 39,
    E_NUMBER_TOO_SMALL = 40,
    E_INVALID_CONTEXT = 41,
    E_NAME_TOO_LONG = 42,
    E_PARSE_ERROR = 43,
    E_INVALID_EQUATION = 44,
    E_INCONSISTENT_UNITS = 45,
    E_INVALID_UNIT = 46,
    E_VARIABLE_NOT_WRITABLE = 47,
    E_DIRECTORY_EXISTS = 48,
    E_VARIABLE_EXISTS = 49,
    E_TOO_MANY_ARGUMENTS = 50,
    E_NO_SOLUTION_FOUND = 51,
    E_PROGRAM_LOCKED = 52,
    E_NEXT_PROGRAM_LOCKED = 53,
};

// The message of each code 0-53, indexed by code.  Codes 0, 14, 29 and 32
// have length 0: they are never shown.  E_CUSTOM's text is not here; it is
// the one RAISE or RTNERR left in custom_error_text.
struct ErrorText {
    const char *text;  // the message (ASCII, so also calculator characters)
    int length;
};

constexpr int E_TABLE_SIZE = 54;
extern const ErrorText error_table[E_TABLE_SIZE];
