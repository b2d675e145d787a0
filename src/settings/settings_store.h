// The settings store: seven functions that each open or create one key, do one
// read or one write, and close the key again. No function reports failure; a
// missing or unreadable value reads as 0, as "" or as no bytes.
#pragma once

#include "platform/registry_hive.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace settings {

using RootKey = platform::HiveKey;

inline constexpr RootKey HKEY_CURRENT_USER = platform::RegistryHive::currentUser;

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

inline constexpr std::int32_t REG_CREATED_NEW_KEY =
    static_cast<std::int32_t>(platform::HiveDisposition::createdNewKey);
inline constexpr std::int32_t REG_OPENED_EXISTING_KEY =
    static_cast<std::int32_t>(platform::HiveDisposition::openedExistingKey);

// Creates the key and its missing parents; REG_CREATED_NEW_KEY, REG_OPENED_EXISTING_KEY,
// or 0 when the key can be neither created nor opened.
std::int32_t CreateKey(RootKey root, const QString& path);

std::int32_t GetDwordValue(RootKey root, const QString& path, const QString& name);
void SaveDwordValue(RootKey root, const QString& path, const QString& name, std::int32_t value);

// Reads REG_SZ values only, up to their first NUL.
QString GetStringValue(RootKey root, const QString& path, const QString& name);
// Stores the text's bytes without a terminating NUL.
void SaveStringValue(RootKey root, const QString& path, const QString& name, const QString& data);

QByteArray GetBinaryValue(RootKey root, const QString& path, const QString& name);
void SaveBinaryValue(RootKey root, const QString& path, const QString& name,
                     const QByteArray& bytes);

} // namespace settings
