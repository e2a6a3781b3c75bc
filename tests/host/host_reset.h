// One reset for tests: every engine module, the host double and the key
// driver back where a fresh process starts them, so that a test binary run
// whole in one process behaves as when each test runs alone.
#pragma once

void host_reset_all();
