// Bytes of a secret, such as a key, in memory of their own: kept out of swap,
// fenced by guard pages, and wiped before it is given back; and a buffer that
// grows for a secret whose size is known only at its end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class SecretBytes {
public:
    // Room for capacity bytes, none of them in use yet.
    explicit SecretBytes(qsizetype capacity);
    // Exactly as many as bytes holds, all in use.
    static SecretBytes copyOf(QByteArrayView bytes);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    qsizetype size() const { return size_; }
    qsizetype capacity() const { return capacity_; }
    bool isFull() const { return size_ == capacity_; }
    // Within the capacity; what is dropped from the end is wiped.
    void resize(qsizetype size);
    void append(std::uint8_t byte) { bytes_[size_++] = byte; }
    QByteArrayView view() const { return {bytes_, size_}; }

private:
    std::uint8_t* bytes_;
    qsizetype size_ = 0;
    qsizetype capacity_;
};

// Ordinary heap memory, wiped when it is given back: for a secret that grows as
// it comes, too large and too unpredictable for guarded pages.
template <typename T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* pointer, std::size_t count);
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};

// Every block it outgrows is wiped as it moves on, and the last when it goes.
using WipedBuffer = std::vector<char, WipingAllocator<char>>;

// For buffers a secret passed through that the program does not allocate itself.
void wipe(void* bytes, std::size_t size);
// The contents of a text or bytes no one else shares any more, then emptied.
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace platform
