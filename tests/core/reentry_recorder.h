// Stands in for the solver and the plot renderer when a test checks how a
// result is handled without running a function: records the re-entry and
// answers a chosen code.  The host's reset takes the hook away again.
#pragma once

#include "core/exec.h"

struct ReentryRecorder {
    ErrorCode answer = E_NONE;
    int marker = 0;  // marker of the last re-entry, 0 none
    bool failed = false;
    bool stop = false;

    void start(ErrorCode code) {
        answer = code;
        marker = 0;
        failed = false;
        stop = false;
        exec_reentry_hook = record;
    }

    static ErrorCode record(int marker, bool evaluation_failed, bool stop);
};

inline ReentryRecorder reentry_recorder;

inline ErrorCode ReentryRecorder::record(int marker, bool evaluation_failed, bool stop) {
    reentry_recorder.marker = marker;
    reentry_recorder.failed = evaluation_failed;
    reentry_recorder.stop = stop;
    return reentry_recorder.answer;
}
