#include "key_dialog/current_key.h"

#include "build_settings.h"

namespace key_dialog {

QString DefaultKey() {
    return QString::fromUtf8(build_settings::DefaultKey);
}

QString CurrentKey = DefaultKey();

} // namespace key_dialog
