/*
 * Keeps the OpenPGP choice in memory and stores it as one named value under the key's registry
 * path.
 */
#include "key_dialog/openpgp_choice.h"

#include "settings/settings_store.h"
#include "settings/stored_key.h"

namespace key_dialog {

namespace {

const QString valueName = QStringLiteral("OpenPGP");

} // namespace

bool OpenPgpInForce = false;

bool loadOpenPgpChoice(const QString& keyRegPath) {
    // Leaves OpenPgpInForce alone; the caller assigns the result.
    return settings::GetDwordValue(settings::HKEY_CURRENT_USER, keyRegPath, valueName) != 0;
}

platform::Result<> saveOpenPgpChoice(const QString& keyRegPath, bool openPgp) {
    return settings::storeChoice(settings::HKEY_CURRENT_USER, keyRegPath, valueName, openPgp);
}

} // namespace key_dialog
