// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

bool host_double_battery_low = false;
int host_double_battery_queries = 0;

bool host_battery_low() {
    host_double_battery_queries++;
    return host_double_battery_low;
}

int host_double_annunciators[6] = {-1, -1, -1, -1, -1, -1};
int host_double_annunciator_calls = 0;

void host_set_annunciators(int updown, int shift, int print, int run, int g, int rad) {
    int args[6] = {updown, shift, print, run, g, rad};
    for (int i = 0; i < 6; i++) host_double_annunciators[i] = args[i];
    host_double_annunciator_calls++;
}
