/*
 * Defines two globals that start with no step function and no R/S abort.
 */
#include "core/continuation.h"

Continuation continuation = nullptr;
bool continuation_rs_abort = false;
