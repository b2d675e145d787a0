// Names of keys and values compare by their full Unicode case folding, so that
// "Straße" and "STRASSE" name the same key.
#pragma once

#include <QString>

namespace platform::hive {

QString fullCaseFold(const QString& text);

} // namespace platform::hive
