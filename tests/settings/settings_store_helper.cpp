// A second copy of the program's settings code, run by test_settings_store:
//   write <letter> <count>  waits for "go" on standard input, then writes its own
//                           numbers and the shared values count times;
//   hold-lock <ms>          holds the hive's write lock for that long;
//   first-run <letter> <n> <µs>  waits for "go" and that many microseconds, then
//                           does what the program does at start-up and shut-down,
//                           its last write being n.
#include "settings/settings_store.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

const QString storePath = QStringLiteral("Software\\tainoslov\\Concurrency");

int writeValues(char letter, int count) {
    using namespace settings;
    CreateKey(HKEY_CURRENT_USER, storePath);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const int numberBase = (letter - 'A' + 1) * 1000000;
    for (int index = 0; index < count; ++index) {
        const QString ownName = QStringLiteral("%1-%2").arg(QChar(letter)).arg(index);
        SaveDwordValue(HKEY_CURRENT_USER, storePath, ownName, index);
        if (GetDwordValue(HKEY_CURRENT_USER, storePath, ownName) != index)
            return 1;
        SaveStringValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Shared"),
                        QString(1000 + index, QChar(letter)));
        SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("SharedNumber"),
                       numberBase + index);
    }
    return 0;
}

// Start-up creates the settings keys and reads them; shut-down writes the placement.
int startAndShutDown(char letter, int last, int delayMicroseconds) {
    using namespace settings;
    const QString position = QStringLiteral("Software\\tainoslov\\Position");
    const QString ownName = QStringLiteral("Copy%1").arg(QChar(letter));
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    QThread::usleep(static_cast<unsigned long>(delayMicroseconds));
    if (CreateKey(HKEY_CURRENT_USER, position) == 2)
        GetDwordValue(HKEY_CURRENT_USER, position, ownName);
    CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\tainoslov\\Key"));
    SaveDwordValue(HKEY_CURRENT_USER, position, ownName, -1);
    SaveDwordValue(HKEY_CURRENT_USER, position, ownName, last);
    return 0;
}

int holdLock(int milliseconds) {
    const QByteArray file =
        QFile::encodeName(qEnvironmentVariable("XDG_CONFIG_HOME") + "/tainoslov/settings.db");
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(file.constData(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(database, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return 1;
    }
    std::cout << "locked" << std::endl;
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    const int committed = sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    return committed == SQLITE_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return writeValues(argv[2][0], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "hold-lock") == 0)
        return holdLock(std::atoi(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "first-run") == 0)
        return startAndShutDown(argv[2][0], std::atoi(argv[3]), std::atoi(argv[4]));
    std::cerr << "usage: settings_store_helper write <letter> <count> | hold-lock <ms> | "
                 "first-run <letter> <last> <µs>\n";
    return 2;
}
