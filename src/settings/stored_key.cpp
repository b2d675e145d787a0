/*
 * Keeps one key per program in the registry hive, sealed as a REG_BINARY block, and still reads a
 * REG_SZ value holding it in plain text. readStoredKey picks fromBlock or fromPlainText by the
 * value's type; storeKey writes only the sealed form, through the writeValue it shares with
 * storeChoice. Sealing and opening both take their context from contextOf, so a block belongs to
 * the path and name it was stored under. Buffers that held the key are wiped after use.
 */
#include "settings/stored_key.h"

#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/secret_bytes.h"
#include "settings/opened_key.h"

#include <QByteArray>
#include <QtEndian>
#include <array>

namespace settings {

namespace {

using platform::Failure;
using platform::HiveStatus;
using platform::RegistryHive;

QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

// What a block is sealed for: the value's path and name, as the hive compares them.
QByteArray contextOf(const QString& keyRegPath) {
    // Folded so that a path written in other letter case gives the same context: Software\Abc\Key
    // becomes software\abc\key\key. UTF-8 keeps it independent of the active code page.
    return (keyRegPath + u'\\' + keyValueName()).toCaseFolded().toUtf8();
}

QString hiveFailure() {
    return RegistryHive::unavailableReason().value_or(
        QStringLiteral("настройки заняты другой программой или недоступны"));
}

StoredKey unreadable(const QString& reason) {
    return {QString(), reason, false};
}

// An empty block counts as nothing stored, while one that does not open is reported as unreadable
// with the reason.
StoredKey fromBlock(const QByteArray& block, const QString& keyRegPath) {
    if (block.isEmpty())
        return {};
    platform::Result<platform::OpenedBlock> opened =
        platform::unprotect(block, contextOf(keyRegPath));
    if (!opened)
        return unreadable(opened.failure().reason);
    StoredKey key{platform::CodePage::active().decode(opened->bytes), std::nullopt,
                  opened->outdated};
    // The decoded text now lives in key; the plain bytes are no longer needed.
    platform::wipe(opened->bytes);
    return key;
}

StoredKey fromPlainText(const QByteArray& bytes) {
    QString decoded = platform::CodePage::active().decode(bytes);
    const QString text = platform::beforeFirstNul(decoded);
    platform::wipe(decoded);
    // An empty text is not outdated, since there is no key in it to seal again.
    return {text, std::nullopt, !text.isEmpty()};
}

platform::Result<> writeValue(RootKey root, const QString& keyRegPath, const QString& name,
                              std::uint32_t type, QByteArrayView bytes) {
    OpenedKey opened;
    if (RegistryHive::createKey(root, ansi(keyRegPath), opened.receiver()) != HiveStatus::success ||
        RegistryHive::setValue(opened.handle(), ansi(name), type, bytes.data(),
                               static_cast<std::uint32_t>(bytes.size())) != HiveStatus::success) {
        return Failure{hiveFailure()};
    }
    return {};
}

} // namespace

QString keyRegPathFor(const QString& programName) {
    return QStringLiteral("Software\\") + programName + QStringLiteral("\\Key");
}

const QString& keyValueName() {
    static const QString name = QStringLiteral("Key");
    return name;
}

StoredKey readStoredKey(RootKey root, const QString& keyRegPath) {
    OpenedKey key;
    const HiveStatus opened = RegistryHive::openKey(root, ansi(keyRegPath), key.receiver());
    // A key that does not exist is the ordinary state before the first store, so it carries no
    // reason; other failures to open do.
    if (opened == HiveStatus::fileNotFound)
        return {};
    if (opened != HiveStatus::success)
        return unreadable(hiveFailure());
    const QByteArray name = ansi(keyValueName());
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    const HiveStatus found = RegistryHive::queryValue(key.handle(), name, &type, nullptr, &size);
    if (found == HiveStatus::fileNotFound || (type != REG_BINARY && type != REG_SZ))
        return {};
    QByteArray bytes(size, '\0');
    if (found != HiveStatus::success ||
        RegistryHive::queryValue(key.handle(), name, nullptr, bytes.data(), &size) !=
            HiveStatus::success) {
        return unreadable(hiveFailure());
    }
    // The second query may deliver fewer bytes than the first announced, and zeros left at the end
    // would become part of the block.
    bytes.truncate(size);
    StoredKey stored = type == REG_BINARY ? fromBlock(bytes, keyRegPath) : fromPlainText(bytes);
    platform::wipe(bytes);
    return stored;
}

platform::Result<> storeKey(RootKey root, const QString& keyRegPath, const QString& key) {
    RegistryHive::retryOpening();
    QByteArray codes = platform::CodePage::active().encode(key);
    // This must be the context fromBlock passes when reading, so a change to contextOf also
    // affects blocks already stored.
    const QByteArray block = platform::protect(codes, contextOf(keyRegPath));
    platform::wipe(codes);
    // Without data protection there is no block; writing that would wipe the key stored before.
    if (block.isEmpty())
        return Failure{QStringLiteral("главный ключ, которым защищается ключ, недоступен")};
    return writeValue(root, keyRegPath, keyValueName(), REG_BINARY, block);
}

platform::Result<> storeChoice(RootKey root, const QString& keyRegPath, const QString& name,
                               bool chosen) {
    RegistryHive::retryOpening();
    std::array<char, 4> data{};
    // Four bytes, lowest first, so true is 01 00 00 00, the form GetDwordValue reads.
    qToLittleEndian<std::int32_t>(chosen ? 1 : 0, data.data());
    return writeValue(root, keyRegPath, name, REG_DWORD, QByteArrayView(data.data(), data.size()));
}

} // namespace settings
