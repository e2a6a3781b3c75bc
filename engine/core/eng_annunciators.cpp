/*
 * Remembers the last annunciator states and passes on an update only where it differs; the full
 * send skips that comparison.
 */
#include "core/eng.h"
#include "vornak_engine.h"

// What the front end shows now, so that only changes are sent.
static int shown[6] = {0, 0, 0, 0, 0, 0};

void eng_update_annunciators(const AnnunciatorUpdate &u) {
    const int want[6] = {u.updown, u.shift, u.print, u.run, u.grad, u.rad};
    int send[6];
    bool any = false;
    for (int i = 0; i < 6; i++) {
        send[i] = ANNUNCIATOR_UNCHANGED;
        if (want[i] == ANNUNCIATOR_UNCHANGED) continue;
        // Normalized to 0 or 1 so that two different nonzero requests do not count as a change.
        int v = want[i] != 0;
        if (v != shown[i]) {
            shown[i] = v;
            send[i] = v;
            any = true;
        }
    }
    if (any) host_set_annunciators(send[0], send[1], send[2], send[3], send[4], send[5]);
}

// Sends nothing: if the front end still showed one lit, a later 0 would be dropped as no change.
void eng_reset_annunciators() {
    for (int &s : shown) s = 0;
}

void eng_send_all_annunciators(int updown, int shift, int print, int run, int grad, int rad) {
    int want[6] = {updown, shift, print, run, grad, rad};
    for (int i = 0; i < 6; i++) shown[i] = want[i] != 0;
    host_set_annunciators(shown[0], shown[1], shown[2], shown[3], shown[4], shown[5]);
}
