/*
 * Takes guarded memory from libsodium and wipes it at each point where a secret is dropped. One
 * allocation has one SecretBytes as owner, since the type can only be moved; a moved-from object
 * holds null and frees nothing. Secrets in ordinary buffers are covered by the wipe overloads and
 * by the allocator behind WipedBuffer.
 */
#include "platform/secret_bytes.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <new>
#include <sodium.h>
#include <utility>

namespace platform {

namespace {

std::uint8_t* allocateGuarded(qsizetype capacity) {
    // Runs once; sodium_init returns 1 when the library is already set up, so that counts as ready
    // too. A failure is remembered, and later calls throw.
    static const bool ready = sodium_init() >= 0;
    // Zero bytes are not an allocation sodium_malloc promises to make.
    void* bytes = ready ? sodium_malloc(std::size_t(std::max<qsizetype>(capacity, 1))) : nullptr;
    if (bytes == nullptr)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(bytes);
}

} // namespace

SecretBytes::SecretBytes(qsizetype capacity)
    : bytes_(allocateGuarded(capacity)), capacity_(capacity) {}

SecretBytes SecretBytes::copyOf(QByteArrayView bytes) {
    SecretBytes copy(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(copy.bytes_, bytes.data(), std::size_t(bytes.size()));
    copy.size_ = bytes.size();
    return copy;
}

SecretBytes::~SecretBytes() {
    // sodium_free wipes the whole allocation before it unmaps it.
    if (bytes_ != nullptr)
        sodium_free(bytes_);
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // The old secret moves into other and is wiped when other is destroyed, not here.
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

void SecretBytes::resize(qsizetype size) {
    Q_ASSERT(size >= 0 && size <= capacity_);
    // Going from 10 to 4 wipes bytes 4 to 9; growing leaves the added bytes for the caller to
    // fill.
    if (size < size_)
        sodium_memzero(bytes_ + size, std::size_t(size_ - size));
    size_ = size;
}

template <typename T> void WipingAllocator<T>::deallocate(T* pointer, std::size_t count) {
    sodium_memzero(pointer, count * sizeof(T));
    std::allocator<T>().deallocate(pointer, count);
}

// deallocate is defined in this file alone, so another element type needs its own line here to
// link.
template struct WipingAllocator<char>;

void wipe(void* bytes, std::size_t size) {
    sodium_memzero(bytes, size);
}

namespace {

// A shared one would be copied by the write access: only the copy would be wiped.
template <typename Container> void wipeUnshared(Container& contents) {
    if (contents.isDetached())
        wipe(contents.data(), std::size_t(contents.size()) * sizeof(*contents.data()));
    contents.clear();
}

} // namespace

void wipe(QString& text) {
    wipeUnshared(text);
}

void wipe(QByteArray& bytes) {
    wipeUnshared(bytes);
}

} // namespace platform
