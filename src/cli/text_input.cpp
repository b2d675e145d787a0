/*
 * Gives the cipher a text whose length is known at the start and which can be read again from its
 * first byte. An input that can be positioned and reports a size is read directly; any other is
 * copied into a temporary file first, with the limit and the code 0 rule applied during the copy.
 * After that both kinds go through the same read, and peek and firstNul are built from read
 * followed by rewind.
 */
#include "cli/text_input.h"

#include "cli/console.h"

#include <QDir>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace cli {

using platform::Failure;
using platform::Result;

namespace {

// Unnamed, so that nothing of the text stays behind when the run ends in any way.
Result<std::unique_ptr<QFile>> privateTemporaryFile() {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // O_TMPFILE creates a file that has no name at all. When that fails, for whatever reason, a
    // named one is made and unlinked at once; it lives on through its descriptor.
    int descriptor = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        QByteArray name = folder + "/tainoslov-cli-XXXXXX";
        descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor >= 0)
            ::unlink(name.constData());
    }
    if (descriptor < 0) {
        return Failure{QStringLiteral("не удалось создать временный файл в «%1»: %2")
                           .arg(QDir::tempPath(), systemReason())};
    }
    auto file = std::make_unique<QFile>();
    // The QFile takes over the descriptor only if open succeeds, so the failure branch closes it
    // by hand.
    if (!file->open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return Failure{file->errorString()};
    }
    return file;
}

Result<std::unique_ptr<QFile>> spooled(QIODevice& device, const QString& name,
                                       const InputRules& rules) {
    Result<std::unique_ptr<QFile>> spool = privateTemporaryFile();
    if (!spool)
        return spool;
    std::vector<char> block(blockSize);
    for (qint64 total = 0;;) {
        const qint64 got = device.read(block.data(), blockSize);
        if (got < 0) {
            return Failure{
                QStringLiteral("не удалось прочитать %1: %2").arg(name, device.errorString())};
        }
        if (got == 0)
            return spool;
        // firstNul counts from 1 within the block, and total is what came before it. A zero as the
        // third byte of a second block, after a full first one, is at 262144 + 3 = 262147.
        if (const qint64 nul = rules.refuseNul ? firstNul(block.data(), got) : 0; nul != 0)
            return Failure{nulReason(name, total + nul)};
        total += got;
        // Checked before the block is written, so the file never grows past the limit. An input of
        // exactly the limit is accepted.
        if (total > rules.spoolLimit) {
            return Failure{QStringLiteral("%1 длиннее %2 байт: столько текста неизвестной длины "
                                          "программа не держит (предел задаёт "
                                          "TAINOSLOV_SPOOL_LIMIT)")
                               .arg(name, QString::number(rules.spoolLimit))};
        }
        if ((*spool)->write(block.data(), got) != got) {
            return Failure{QStringLiteral("не удалось записать временный файл: %1")
                               .arg((*spool)->errorString())};
        }
    }
}

} // namespace

Result<TextInput> TextInput::from(QIODevice& device, const QString& name, const InputRules& rules) {
    // Files of the kernel's such as /proc/cpuinfo say they are empty.
    if (!device.isSequential() && device.size() > 0)
        return TextInput(device, device.size() - device.pos(), false, nullptr);
    Result<std::unique_ptr<QFile>> spool = spooled(device, name, rules);
    if (!spool)
        return spool.failure();
    QFile& file = **spool;
    // The file was written from its start, so the position after the last write is the number of
    // bytes copied.
    const qint64 length = file.pos();
    if (!file.seek(0))
        return Failure{file.errorString()};
    // With refuseNul the copying has looked at every byte, so the text counts as checked; without
    // it nobody has looked.
    return TextInput(file, length, rules.refuseNul, std::move(*spool));
}

// start_ is taken from the device's position now, so the device must already stand at the text's
// first byte. device_ may point into spool_: moving the unique_ptr does not move the QFile.
TextInput::TextInput(QIODevice& device, qint64 length, bool checked, std::unique_ptr<QFile> spool)
    : spool_(std::move(spool)), device_(&device), start_(device.pos()), length_(length),
      checked_(checked) {}

// Fills the buffer up to wanted, however short the device's single reads are, so a result below
// capacity means the text has ended. Bytes added to a file after its length was taken are not
// delivered, and a file that has shrunk is an error, since the length was already promised. After
// a failure read_ is unchanged while the device may have moved on.
Result<qint64> TextInput::read(char* buffer, qint64 capacity) {
    const qint64 wanted = std::min(capacity, length_ - read_);
    for (qint64 got = 0; got < wanted;) {
        const qint64 step = device_->read(buffer + got, wanted - got);
        if (step < 0)
            return Failure{device_->errorString()};
        if (step == 0)
            return Failure{QStringLiteral("вход стал короче во время чтения")};
        got += step;
    }
    read_ += wanted;
    return wanted;
}

// The place is counted from the current position, so it is a place in the whole text only if
// nothing has been read yet. When a zero is found the text is left where the search stopped; the
// rewind happens only when there is none. The block must not be empty, because a read of no
// capacity looks like the end.
Result<qint64> TextInput::firstNul(std::vector<char>& block) {
    for (qint64 seen = 0;;) {
        const Result<qint64> got = read(block.data(), qint64(block.size()));
        if (!got)
            return got;
        if (*got == 0)
            break;
        if (const qint64 nul = cli::firstNul(block.data(), *got); nul != 0)
            return seen + nul;
        seen += *got;
    }
    if (const Result<> rewound = rewind(); !rewound)
        return rewound.failure();
    return 0;
}

// The rewind goes to the text's beginning, not to where the peek began, so this belongs before the
// first read.
Result<qint64> TextInput::peek(char* buffer, qint64 capacity) {
    const Result<qint64> got = read(buffer, capacity);
    if (!got)
        return got;
    if (const Result<> rewound = rewind(); !rewound)
        return rewound.failure();
    return got;
}

// Returns to start_ rather than to 0, as the device may have been handed over partly read.
Result<> TextInput::rewind() {
    if (!device_->seek(start_))
        return Failure{device_->errorString()};
    read_ = 0;
    return {};
}

// For "ab" followed by a zero the offset is 2 and the result 3; adding one keeps 0 free to mean
// none.
qint64 firstNul(const char* codes, qint64 length) {
    const void* nul = std::memchr(codes, 0, static_cast<std::size_t>(length));
    return nul == nullptr ? 0 : static_cast<const char*>(nul) - codes + 1;
}

QString nulReason(const QString& name, qint64 place) {
    return QStringLiteral("%1: знак с кодом 0 на месте %2; шифр заменит его знаком ключа, и "
                          "дешифрование его не вернёт. Чтобы всё же обработать текст, укажите "
                          "--allow-nul")
        .arg(name, QString::number(place));
}

} // namespace cli
