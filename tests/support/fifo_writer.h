// A writer at a FIFO, so that a read that wrongly waits on the FIFO ends, with
// an empty file, instead of hanging the test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace test_support {

// Opens the FIFO for writing, which waits for a reader, and closes it at once:
// a reader that waited for it reads an empty file. The end lets a writer still
// waiting go, whether or not anything read.
class FifoWriter {
public:
    explicit FifoWriter(const QString& path)
        : path_(QFile::encodeName(path)), thread_([this] {
              const int descriptor = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
              if (descriptor >= 0)
                  ::close(descriptor);
          }) {}
    ~FifoWriter() {
        const int reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (reader >= 0)
            ::close(reader);
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    QByteArray path_;
    std::thread thread_;
};

} // namespace test_support
