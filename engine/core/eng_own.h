// The lifecycle's record, writable: for eng_lifecycle.cpp only, and for a
// test that sets up what no key sequence reaches.  Everyone else reads
// eng_lifecycle().
#pragma once

#include "core/eng.h"

inline EngineLifecycle &eng_lifecycle_own() { return eng_detail::life; }
