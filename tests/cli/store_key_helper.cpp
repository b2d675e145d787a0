// Stores the key read from standard input (UTF-8, one line) as the key dialog
// stores it, for the window program named by the argument: for the memory scan
// of a run with the stored key, which the window cannot set up without a display.
#include "settings/stored_key.h"

#include <QFile>
#include <QString>

int main(int argc, char** argv) {
    QFile input;
    if (argc != 2 || !input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString key = QString::fromUtf8(input.readLine()).chopped(1);
    return settings::storeKey(settings::HKEY_CURRENT_USER,
                              settings::keyRegPathFor(QString::fromLocal8Bit(argv[1])), key)
               ? 0
               : 1;
}
