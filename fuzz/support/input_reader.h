// Takes a fuzz input apart from its front, so that seed files can be written by
// hand: one byte per choice, texts as counted runs of bytes. An exhausted input
// reads as zeros and empty runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return offset_ >= size_; }
    std::size_t remaining() const { return size_ - offset_; }

    std::uint8_t byte() { return atEnd() ? 0 : data_[offset_++]; }
    // A choice among count possibilities, count > 0.
    std::size_t choice(std::size_t count) { return byte() % count; }
    bool flag() { return (byte() & 1) != 0; }
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::uint32_t number() {
        const std::uint32_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }

    QByteArray bytes(std::size_t count) {
        const std::size_t taken = count < remaining() ? count : remaining();
        const QByteArray result(reinterpret_cast<const char*>(data_ + offset_),
                                static_cast<qsizetype>(taken));
        offset_ += taken;
        return result;
    }
    // A length byte, then that many bytes.
    QByteArray countedBytes() { return bytes(byte()); }
    QByteArray rest() { return bytes(remaining()); }
    // Pairs of bytes as UTF-16 units, low byte first.
    static QString units(const QByteArray& bytes) {
        QString text;
        for (qsizetype index = 0; index + 1 < bytes.size(); index += 2) {
            text.append(
                QChar(char16_t(std::uint8_t(bytes[index]) | std::uint8_t(bytes[index + 1]) << 8)));
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

} // namespace fuzz
