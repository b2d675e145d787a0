// An input read in blocks, its length known before its first block: the key
// walk depends on the whole text's length.
#pragma once

#include "platform/result.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

namespace cli {

inline constexpr qint64 blockSize = 256 * 1024;

struct InputRules {
    // Refuse a code 0 as soon as it is read; false lets it through.
    bool refuseNul = true;
    // How much of an input of unknown length (a pipe, a device) is kept in a
    // private temporary file before the run gives up on it.
    qint64 spoolLimit = 0;
};

class TextInput {
public:
    // device is the input itself; a device without a length is first copied, in
    // blocks, into a temporary file that disappears with the run. name is what
    // a message calls it.
    static platform::Result<TextInput> from(QIODevice& device, const QString& name,
                                            const InputRules& rules);

    qint64 length() const { return length_; }
    // Whether every code was already seen, so that no code 0 can come.
    bool checked() const { return checked_; }

    // The next bytes of the text, at most capacity; 0 at its end.
    platform::Result<qint64> read(char* buffer, qint64 capacity);
    // The text's first bytes, at most capacity, left to be read again.
    platform::Result<qint64> peek(char* buffer, qint64 capacity);
    // The 1-based place of the first code 0 of the rest of the text, read into
    // block, or 0 when it has none; reading then starts again at the text's
    // first byte.
    platform::Result<qint64> firstNul(std::vector<char>& block);

private:
    TextInput(QIODevice& device, qint64 length, bool checked, std::unique_ptr<QFile> spool);
    platform::Result<> rewind();

    std::unique_ptr<QFile> spool_;
    QIODevice* device_;
    qint64 start_;
    qint64 length_;
    qint64 read_ = 0;
    bool checked_;
};

// The 1-based place of the first code 0 in the block, or 0 when it has none.
qint64 firstNul(const char* codes, qint64 length);

QString nulReason(const QString& name, qint64 place);

} // namespace cli
