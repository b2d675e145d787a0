/*
 * Holds the key in force, which starts as the built-in default.
 */
#include "key_dialog/current_key.h"

#include "build_settings.h"
#include "platform/secret_bytes.h"

#include <utility>

namespace key_dialog {

QString DefaultKey() {
    return QString::fromUtf8(build_settings::DefaultKey);
}

QString CurrentKey = DefaultKey();

void setCurrentKey(QString key) {
    // Comes before the assignment, which lets go of the old text.
    platform::wipe(CurrentKey);
    CurrentKey = std::move(key);
}

} // namespace key_dialog
