/*
 * Both functions ignore their argument, change nothing and return an error.
 */
#include "commands/tvm_amort_links.h"

ErrorCode fin_amort_show_status(int) { return E_NOT_YET_IMPLEMENTED; }
ErrorCode fin_amort_show_param(int) { return E_NOT_YET_IMPLEMENTED; }
