// What the tests of the settings hive share: names in the active code page,
// whole values, file modes, and a configuration folder of each test's own.
#pragma once

#include "platform/code_page.h"
#include "platform/registry_hive.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace hive_test {

using platform::HiveKey;
using platform::HiveStatus;
using platform::RegistryHive;

constexpr HiveKey root = RegistryHive::currentUser;

inline QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

struct Value {
    std::uint32_t type = 0;
    QByteArray data;
};

inline std::optional<Value> readValue(HiveKey key, const QString& name) {
    Value value;
    std::uint32_t size = 0;
    if (RegistryHive::queryValue(key, ansi(name), &value.type, nullptr, &size) !=
        HiveStatus::success) {
        return std::nullopt;
    }
    value.data.resize(size);
    if (RegistryHive::queryValue(key, ansi(name), nullptr, value.data.data(), &size) !=
        HiveStatus::success) {
        return std::nullopt;
    }
    return value;
}

inline HiveStatus writeValue(HiveKey key, const QString& name, std::uint32_t type,
                             const QByteArray& data) {
    return RegistryHive::setValue(key, ansi(name), type, data.constData(),
                                  static_cast<std::uint32_t>(data.size()));
}

inline int permissionsOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Each test starts on a hive of its own in a new folder.
inline void useNewConfigHome(std::unique_ptr<QTemporaryDir>* configHome) {
    *configHome = std::make_unique<QTemporaryDir>();
    QVERIFY((*configHome)->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName((*configHome)->path()));
    RegistryHive::resetForTests();
}

} // namespace hive_test
