#include "support_lock.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SupportLock::~SupportLock() {
    if (fd < 0) return;
    // Gone before it is unlocked: the next owner makes a file of its own.
    ::unlink(path.c_str());
    ::close(fd);
}

SupportLock::Outcome SupportLock::take(const std::string &file) {
    // Twice at most: a stale file is removed and made afresh.
    for (int attempt = 0; attempt < 2; attempt++) {
        const int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0) {
            if (::flock(made, LOCK_EX | LOCK_NB) != 0) {
                ::close(made);
                return HELD;
            }
            const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                    QCoreApplication::applicationName().toUtf8() + '\n' +
                                    QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() +
                                    '\n' + QSysInfo::bootUniqueId() + '\n';
            (void)!::write(made, text.constData(), static_cast<size_t>(text.size()));
            path = file;
            fd = made;
            return TAKEN;
        }
        if (errno != EEXIST) return UNAVAILABLE;
        // Someone's file: locked while its owner runs.
        const int existing = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (existing < 0) {
            if (errno == ENOENT) continue;   // its owner has just ended
            return UNAVAILABLE;
        }
        const bool held = ::flock(existing, LOCK_EX | LOCK_NB) != 0;
        if (!held) ::unlink(file.c_str());
        ::close(existing);
        if (held) return HELD;
    }
    return HELD;
}
