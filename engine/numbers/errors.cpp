/*
 * Holds the message texts as a constant table of pointers and lengths, so a reader finds a message
 * by using its error code as the index and needs no search or strlen.
 */
#include "numbers/errors.h"

// sizeof counts the terminating zero, hence the 1 taken off: "Yes" occupies 4 bytes and gets
// length 3. The argument must be a string literal, since for a pointer sizeof would give the
// pointer's size.
#define ERROR_TEXT(s) {s, sizeof(s) - 1}

// Position alone ties a text to its code, so the order must follow the enum in errors.h. A dropped
// line would still compile: later messages would shift down by one code and the last entry would
// have a null text.
const ErrorText error_table[E_TABLE_SIZE] = {
    ERROR_TEXT(""),                        // 0 E_NONE
    ERROR_TEXT("Alpha Data Is Invalid"),
    ERROR_TEXT("Out of Range"),
    ERROR_TEXT("Divide by 0"),
    ERROR_TEXT("Invalid Type"),
    ERROR_TEXT("Invalid Data"),
    ERROR_TEXT("Nonexistent"),
    ERROR_TEXT("Dimension Error"),
    ERROR_TEXT("Too Few Arguments"),
    ERROR_TEXT("Size Error"),
    ERROR_TEXT("Stack Depth Error"),       // 10
    ERROR_TEXT("Restricted Operation"),
    ERROR_TEXT("Yes"),
    ERROR_TEXT("No"),
    ERROR_TEXT(""),                        // 14 E_STOP
    ERROR_TEXT("Label Not Found"),
    ERROR_TEXT("No Real Variables"),
    ERROR_TEXT("No Complex Variables"),
    ERROR_TEXT("No Matrix Variables"),
    ERROR_TEXT("No List Variables"),
    ERROR_TEXT("No Equation Variables"),   // 20
    ERROR_TEXT("No Named Equations"),
    ERROR_TEXT("No Other Variables"),
    ERROR_TEXT("No Menu Variables"),
    ERROR_TEXT("Stat Math Error"),
    ERROR_TEXT("Invalid Forecast Model"),
    ERROR_TEXT("Singular Matrix"),
    ERROR_TEXT("Solve(Solve)"),
    ERROR_TEXT("Integ(Integ)"),
    ERROR_TEXT(""),                        // 29 E_RUN
    ERROR_TEXT("Interrupted"),             // 30
    ERROR_TEXT("Printing Is Disabled"),
    ERROR_TEXT(""),                        // 32 E_INTERRUPTIBLE
    ERROR_TEXT("No Variables"),
    ERROR_TEXT("Insufficient Memory"),
    ERROR_TEXT("Not Yet Implemented"),
    ERROR_TEXT("Internal Error"),
    ERROR_TEXT("Suspicious OFF"),
    ERROR_TEXT("RTN Stack Full"),
    ERROR_TEXT("Number Too Large"),
    ERROR_TEXT("Number Too Small"),        // 40
    ERROR_TEXT("Invalid Context"),
    ERROR_TEXT("Name Too Long"),
    ERROR_TEXT("Parse Error"),
    ERROR_TEXT("Invalid Equation"),
    ERROR_TEXT("Inconsistent Units"),
    ERROR_TEXT("Invalid Unit"),
    ERROR_TEXT("Variable Not Writable"),
    ERROR_TEXT("Directory Exists"),
    ERROR_TEXT("Variable Exists"),
    ERROR_TEXT("Too Many Arguments"),      // 50
    ERROR_TEXT("No Solution Found"),
    ERROR_TEXT("Program Locked"),
    ERROR_TEXT("Next Program Locked"),
};
