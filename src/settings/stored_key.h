// The key stored between runs, read from the hive as the key dialog reads it:
// a protected block first, else a plain text value. Unlike the settings store,
// these tell a key that is not stored from one that cannot be read or written.
#pragma once

#include "platform/result.h"
#include "settings/settings_store.h"

#include <QString>
#include <optional>

namespace settings {

// "Software\" + the program's name + "\Key".
QString keyRegPathFor(const QString& programName);
// The value below that key that holds the key.
const QString& keyValueName();

struct StoredKey {
    // "" when nothing is stored, the stored text is empty or it cannot be read.
    QString text;
    // Why a key that is stored cannot be read (the hive out of reach, a block
    // that does not open): the key in it may come back once the cause is gone.
    std::optional<QString> unreadable;
    // Kept in plain text or in the earlier protected format: sealed again in the
    // current one when it is next stored.
    bool outdated = false;
};

StoredKey readStoredKey(RootKey root, const QString& keyRegPath);

// Protects the key for its place and writes it; the hive is tried again even
// when it could not be opened before, since the user asked for this write.
platform::Result<> storeKey(RootKey root, const QString& keyRegPath, const QString& key);

// A choice kept beside the key, 1 or 0 as a REG_DWORD; written as the key is,
// and saying why when it is not.
platform::Result<> storeChoice(RootKey root, const QString& keyRegPath, const QString& name,
                               bool chosen);

} // namespace settings
