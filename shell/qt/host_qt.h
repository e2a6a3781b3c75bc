// The host functions' own state that the life cycle reaches.
#pragma once

// Starts a runner slice: host_wants_cpu answers true once ms have passed
// on the monotonic clock.
void host_start_slice(int ms);
