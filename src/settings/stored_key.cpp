#include "settings/stored_key.h"

#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/secret_bytes.h"

#include <QByteArray>
#include <optional>

namespace settings {

QString keyRegPathFor(const QString& programName) {
    return QStringLiteral("Software\\") + programName + QStringLiteral("\\Key");
}

const QString& keyValueName() {
    static const QString name = QStringLiteral("Key");
    return name;
}

StoredKey readStoredKey(RootKey root, const QString& keyRegPath) {
    const QByteArray block = GetBinaryValue(root, keyRegPath, keyValueName());
    if (block.isEmpty())
        return {GetStringValue(root, keyRegPath, keyValueName()), false};
    std::optional<QByteArray> bytes = platform::unprotect(block);
    if (!bytes)
        return {QString(), true};
    StoredKey key{platform::CodePage::active().decode(*bytes), false};
    platform::wipe(*bytes);
    return key;
}

} // namespace settings
