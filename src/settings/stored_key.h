// The key stored between runs, read from the hive as the key dialog reads it:
// a protected block first, else a plain text value.
#pragma once

#include "settings/settings_store.h"

#include <QString>

namespace settings {

// "Software\" + the program's name + "\Key".
QString keyRegPathFor(const QString& programName);
// The value below that key that holds the key.
const QString& keyValueName();

struct StoredKey {
    // "" when nothing is stored, the stored text is empty or the block does not open.
    QString text;
    // A protected block is stored but does not open (another master key or user,
    // or damaged): the key in it may come back with the right master key.
    bool unreadable = false;
};

StoredKey readStoredKey(RootKey root, const QString& keyRegPath);

} // namespace settings
