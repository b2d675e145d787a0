#include "key_dialog/openpgp_choice.h"

#include "settings/settings_store.h"

namespace key_dialog {

namespace {

const QString valueName = QStringLiteral("OpenPGP");

} // namespace

bool OpenPgpInForce = false;

bool loadOpenPgpChoice(const QString& keyRegPath) {
    return settings::GetDwordValue(settings::HKEY_CURRENT_USER, keyRegPath, valueName) != 0;
}

void saveOpenPgpChoice(const QString& keyRegPath, bool openPgp) {
    settings::SaveDwordValue(settings::HKEY_CURRENT_USER, keyRegPath, valueName, openPgp ? 1 : 0);
}

} // namespace key_dialog
