// SIGTERM (a logout, `kill`) and SIGHUP (the terminal went away) end the
// application through its ordinary quit steps, so the state is saved.  The
// signal handler only writes one byte to a socket pair; the event loop reads
// it and runs the callback, never the handler.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; on_signal runs on the main thread once the
    // event loop sees a signal.  A signal that came before the loop ran
    // waits in the socket.
    explicit QuitSignals(std::function<void()> on_signal, QObject *parent = nullptr);
    // Restores the default actions.
    ~QuitSignals() override;

private:
    void readable();
    std::function<void()> callback;
    QSocketNotifier *notifier = nullptr;
};
