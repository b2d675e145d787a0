// The key in force for the whole program, and the one shipped with it.
#pragma once

#include <QString>

namespace key_dialog {

// Only the key dialog changes it; a cipher run reads it through a reference,
// so a key confirmed during a run applies to the characters that follow.
extern QString CurrentKey;
// Wipes the key it replaces where nothing else holds it any more.
void setCurrentKey(QString key);

QString DefaultKey();

} // namespace key_dialog
