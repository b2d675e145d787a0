// The per-user settings hive: a tree of keys holding typed values, kept in an
// SQLite database under $XDG_CONFIG_HOME/tainoslov/. Names arrive as bytes of
// the active code page and compare case-insensitively; keys and values keep
// the spelling they were created with.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// A small integer naming an open key; 0 is never a valid handle.
using HiveKey = std::uint32_t;

enum class HiveStatus : std::int32_t {
    success = 0,
    fileNotFound = 2,
    accessDenied = 5,
    invalidHandle = 6,
    invalidParameter = 87,
    moreData = 234,
    storageFailed = 1016,
};

enum class HiveDisposition : std::int32_t {
    createdNewKey = 1,
    openedExistingKey = 2,
};

class RegistryHive {
public:
    // The root of the current user's tree: always open, closing it does nothing.
    static constexpr HiveKey currentUser = 0x80000001u;

    // Opens the key at path below parent, creating it and any missing parents.
    // Levels of the path are separated by backslashes; an empty path names parent itself.
    // On failure *key is 0 and *disposition untouched.
    static HiveStatus createKey(HiveKey parent, const QByteArray& path, HiveKey* key,
                                HiveDisposition* disposition = nullptr);
    // Opens an existing key; on failure *key is 0.
    static HiveStatus openKey(HiveKey parent, const QByteArray& path, HiveKey* key);
    // With data null, reports type and size alone. Otherwise copies the value into
    // data when *size is large enough, else returns moreData; *size becomes the
    // value's size in both cases. type may be null.
    static HiveStatus queryValue(HiveKey key, const QByteArray& name, std::uint32_t* type,
                                 char* data, std::uint32_t* size);
    // Stores the bytes under name, replacing any earlier value of that name whatever its type.
    static HiveStatus setValue(HiveKey key, const QByteArray& name, std::uint32_t type,
                               const char* data, std::uint32_t size);
    static HiveStatus closeKey(HiveKey key);

    // Why the hive could not be had in this run. A hive that could not be opened
    // is not tried again by itself: every call fails at once with storageFailed,
    // so that a program on a locked hive waits once, not at every value.
    static std::optional<QString> unavailableReason();
    // The user asked for a write: the next call tries to open the hive again.
    static void retryOpening();

    // Keys opened and not yet closed; lets tests catch a forgotten close.
    static std::size_t openKeyCount();
    // Closes the database and every handle; the next operation opens it again at
    // the location the environment names then.
    static void resetForTests();
};

} // namespace platform
