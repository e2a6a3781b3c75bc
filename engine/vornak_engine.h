// The one header the front end includes: the host functions the engine calls
// (the front end defines them) and, later, the engine's entry points.
#pragma once

// ---- host functions ---------------------------------------------------------------
bool host_battery_low();   // the host reports a low battery (flag 49)
