// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

bool host_double_battery_low = false;
int host_double_battery_queries = 0;

bool host_battery_low() {
    host_double_battery_queries++;
    return host_double_battery_low;
}
