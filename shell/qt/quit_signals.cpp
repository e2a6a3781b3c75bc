/*
 * Carries SIGTERM and SIGHUP from a signal handler to a callback on the event loop. The socket
 * pair stays open once made, so a later object uses it again. The notifier is set up before the
 * handlers, and a null notifier tells the destructor that none were installed.
 */
#include "quit_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// One pair for the process: [0] written by the handler, [1] read by the loop.
static int signal_pair[2] = {-1, -1};

static void on_quit_signal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a wake-up: losing this byte loses nothing.
    (void)!write(signal_pair[0], &byte, 1);
    errno = saved;
}

static bool make_pair() {
    if (signal_pair[0] != -1) return true;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pair) != 0) return false;
    // Non-blocking at both ends: the handler cannot hang on a full socket, and the loop in
    // readable() ends once the socket is drained.
    for (int fd : signal_pair) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

static void set_action(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

QuitSignals::QuitSignals(std::function<void()> on_signal, QObject *parent)
    : QObject(parent), callback(std::move(on_signal)) {
    if (!make_pair()) return;
    notifier = new QSocketNotifier(signal_pair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readable);
    set_action(on_quit_signal);
}

QuitSignals::~QuitSignals() {
    if (notifier != nullptr) set_action(SIG_DFL);
}

void QuitSignals::readable() {
    // Several waiting signals make one callback: 70 bytes take two reads, then callback runs once.
    char bytes[64];
    bool any = false;
    while (read(signal_pair[1], bytes, sizeof bytes) > 0) any = true;
    if (any && callback) callback();
}
