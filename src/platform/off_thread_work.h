// Work too long for the user-interface thread, done on a thread of its own while
// the windows stay live: the caller processes events until the work is done.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <optional>

namespace platform {

// Handlers run in the middle, as during a key-walk run; a nested call waits for
// its own work. work must not touch widgets: it runs on the other thread.
template <typename Work> auto doOffThisThread(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    const std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(work()); }));
    bool finished = false;
    // Queued to this thread, so the wait below wakes for it.
    QObject::connect(thread.get(), &QThread::finished, QCoreApplication::instance(),
                     [&finished] { finished = true; });
    thread->start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread->wait();
    return std::move(*result);
}

} // namespace platform
