/*
 * Reads and writes numbers, strings and byte blocks in the registry hive, passing key paths, value
 * names and string data as bytes of the active code page. The statuses of opening, creating and
 * writing are dropped, so a read shows failure only by its zero or empty result. An OpenedKey in
 * each function closes the handle on the way out, early returns included.
 */
#include "settings/settings_store.h"

#include "platform/code_page.h"
#include "settings/opened_key.h"

#include <QtEndian>
#include <array>

namespace settings {

namespace {

using platform::HiveStatus;
using platform::RegistryHive;

QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

} // namespace

// The seven functions repeat one another's opening, reading or writing and
// closing on purpose: each follows its own algorithm step by step, so that
// each reads on its own against that algorithm. Folding them together would
// hide the small differences between them (which key is opened or created,
// which type a read accepts).
std::int32_t CreateKey(RootKey root, const QString& path) {
    OpenedKey key;
    // Starts at 0, which is neither of the two REG_ results, so a caller can tell that no key was
    // had.
    platform::HiveDisposition disposition{};
    RegistryHive::createKey(root, ansi(path), key.receiver(), &disposition);
    return static_cast<std::int32_t>(disposition);
}

std::int32_t GetDwordValue(RootKey root, const QString& path, const QString& name) {
    OpenedKey key;
    std::int32_t result = 0;
    RegistryHive::openKey(root, ansi(path), key.receiver());
    std::array<char, 4> data{};
    std::uint32_t size = data.size();
    std::uint32_t type = 0;
    // The type has to match as well: four bytes stored as REG_BINARY read as 0, not as a number.
    if (RegistryHive::queryValue(key.handle(), ansi(name), &type, data.data(), &size) ==
            HiveStatus::success &&
        type == REG_DWORD) {
        // The bytes 2C 01 00 00 give 300 on a host of either byte order.
        result = qFromLittleEndian<std::int32_t>(data.data());
    }
    return result;
}

void SaveDwordValue(RootKey root, const QString& path, const QString& name, std::int32_t value) {
    OpenedKey key;
    RegistryHive::createKey(root, ansi(path), key.receiver());
    // Lowest byte first whatever the host, matching GetDwordValue: 300 is stored as 2C 01 00 00.
    std::array<char, 4> data{};
    qToLittleEndian(value, data.data());
    RegistryHive::setValue(key.handle(), ansi(name), REG_DWORD, data.data(), data.size());
}

QString GetStringValue(RootKey root, const QString& path, const QString& name) {
    OpenedKey key;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    RegistryHive::openKey(root, ansi(path), key.receiver());
    const QByteArray ansiName = ansi(name);
    // With no buffer this asks only for the type and the size. The type starts at 0, which is not
    // REG_SZ, so when nothing fills it in the result is empty.
    RegistryHive::queryValue(key.handle(), ansiName, &type, nullptr, &size);
    if (type != REG_SZ)
        return {};
    QByteArray buffer(size, ' ');
    std::uint32_t secondType = 0;
    if (RegistryHive::queryValue(key.handle(), ansiName, &secondType, buffer.data(), &size) !=
        HiveStatus::success) {
        return {};
    }
    return platform::beforeFirstNul(platform::CodePage::active().decode(buffer));
}

void SaveStringValue(RootKey root, const QString& path, const QString& name, const QString& data) {
    OpenedKey key;
    RegistryHive::createKey(root, ansi(path), key.receiver());
    const QByteArray bytes = ansi(data);
    // The size counts encoded bytes, not the characters of data; the two differ in a multi-byte
    // code page.
    RegistryHive::setValue(key.handle(), ansi(name), REG_SZ, bytes.constData(),
                           static_cast<std::uint32_t>(bytes.size()));
}

QByteArray GetBinaryValue(RootKey root, const QString& path, const QString& name) {
    OpenedKey key;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    RegistryHive::openKey(root, ansi(path), key.receiver());
    const QByteArray ansiName = ansi(name);
    RegistryHive::queryValue(key.handle(), ansiName, &type, nullptr, &size);
    if (type != REG_BINARY)
        return {};
    QByteArray buffer(size, '\0');
    if (RegistryHive::queryValue(key.handle(), ansiName, &type, buffer.data(), &size) !=
        HiveStatus::success) {
        return {};
    }
    // The second query sets size again, so a value that became shorter between the two calls does
    // not keep the zeros of the buffer at its end.
    return buffer.left(size);
}

void SaveBinaryValue(RootKey root, const QString& path, const QString& name,
                     const QByteArray& bytes) {
    OpenedKey key;
    RegistryHive::createKey(root, ansi(path), key.receiver());
    RegistryHive::setValue(key.handle(), ansi(name), REG_BINARY, bytes.constData(),
                           static_cast<std::uint32_t>(bytes.size()));
}

} // namespace settings
