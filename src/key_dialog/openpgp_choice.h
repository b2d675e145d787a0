// Whether the cipher command writes OpenPGP messages: the key dialog's check
// box, kept in the hive beside the key.
#pragma once

#include "platform/result.h"

#include <QString>

namespace key_dialog {

// Only the key dialog changes it, together with the key in force.
extern bool OpenPgpInForce;

// Off when nothing is stored under the key's registry path.
bool loadOpenPgpChoice(const QString& keyRegPath);
platform::Result<> saveOpenPgpChoice(const QString& keyRegPath, bool openPgp);

} // namespace key_dialog
