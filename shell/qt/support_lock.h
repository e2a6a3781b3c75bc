// The support folder's lock, held by the one instance that uses the folder.
// The file has the toolkit's lock-file form (process id, program name, host,
// machine and boot ids, a line each) and stays locked with flock while its
// owner runs, as the toolkit's own lock files are, so that either kind sees
// the other and a crashed owner's file is known to be free.  Unlike those it
// is not synced to the disk: nothing needs it after a power cut, and the
// sync cost every start a disk flush.
#pragma once

#include <string>

class SupportLock {
public:
    enum Outcome { TAKEN, HELD, UNAVAILABLE };
    SupportLock() = default;
    ~SupportLock();
    SupportLock(const SupportLock &) = delete;
    SupportLock &operator=(const SupportLock &) = delete;

    // HELD: a running instance holds it; UNAVAILABLE: no lock can be made
    // there (a read-only folder, say).
    Outcome take(const std::string &path);

private:
    std::string path;
    int fd = -1;
};
