// Stores the key read from standard input (UTF-8, one line) as the key dialog
// stores it, for the window program named by the argument: for the memory scan
// of a run with the stored key, which the window cannot set up without a display.
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"

#include <QFile>
#include <QString>

int main(int argc, char** argv) {
    QFile input;
    if (argc != 2 || !input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString key = QString::fromUtf8(input.readLine()).chopped(1);
    const QByteArray block = platform::protect(platform::CodePage::active().encode(key));
    if (block.isEmpty())
        return 1;
    settings::SaveBinaryValue(settings::HKEY_CURRENT_USER,
                              settings::keyRegPathFor(QString::fromLocal8Bit(argv[1])),
                              settings::keyValueName(), block);
    return 0;
}
