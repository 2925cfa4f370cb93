/*
 * Carries termination signals out of the signal handler into the Qt event loop through a pipe: the
 * handler writes a byte, a socket notifier wakes on it and the signal is emitted from there. The
 * pipe and notifier exist before the handlers are installed, and the handlers go before the pipe
 * is closed.
 */
#include "shell/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "shell/shell_log.h"

namespace perchlight {

namespace {

// At file scope because a signal handler is given no object to work on; -1 marks an end that is
// not open.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking at both ends: the handler must not hang on a full pipe, and the draining loop
    // ends when a read finds it empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(shellLog()) << "SIGTERM and SIGINT will end the app without saving: pipe2:"
                              << QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Emptied completely, or the notifier would fire again; several signals that arrive
        // together thus make one request.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {}
        emit terminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Default actions come back first, so that no handler writes to a closed descriptor.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    if (signalPipe[0] >= 0) ::close(signalPipe[0]);
    if (signalPipe[1] >= 0) ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace perchlight
