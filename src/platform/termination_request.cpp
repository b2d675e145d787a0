/*
 * Carries SIGTERM and SIGHUP from the signal handler to the event loop as bytes through a socket
 * pair. The handler writes to one end; a notifier on the other reads and runs the action. The pair
 * exists before the handlers are installed, so an early byte waits there for its notifier.
 */
#include "platform/termination_request.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int signalPipe[2] = {-1, -1};

// Only a write is safe in a signal handler; the event loop reads the byte.
extern "C" void noteTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void catchTerminationRequests() {
    // A second call changes nothing; without a pair the signals keep the handling they had.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction request {};
    request.sa_handler = noteTerminationSignal;
    sigemptyset(&request.sa_mask);
    request.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &request, nullptr);
    ::sigaction(SIGHUP, &request, nullptr);
}

void onTerminationRequest(QObject* context, std::function<void()> action) {
    catchTerminationRequests();
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [action = std::move(action)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        action();
    });
}

} // namespace platform
