// Debian's gpg as the other side of OpenPGP messages: every call in a home
// folder of its own, without agent prompts, the passphrase from a file.
#pragma once

#include "process_run.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

class GpgRunner {
public:
    static bool available() { return !QStandardPaths::findExecutable("gpg").isEmpty(); }

    // passphrase: the file's whole bytes, which gpg reads up to its first LF.
    static ProcessRun run(const QStringList& arguments, const QByteArray& input,
                          const QByteArray& passphrase = {}) {
        const Home home;
        return runIn(home.folder, arguments, input, passphrase);
    }

    static ProcessRun decrypt(const QByteArray& message, const QByteArray& passphrase) {
        return run({QStringLiteral("--decrypt")}, message, passphrase);
    }

    static ProcessRun encryptSymmetric(const QByteArray& plain, const QByteArray& passphrase,
                                       const QStringList& options = {}) {
        return run(QStringList{QStringLiteral("--symmetric")} + options, plain, passphrase);
    }

    // A message to a key made for it, which opens only with that key's secret part.
    static ProcessRun encryptToNewKey(const QByteArray& plain, const QStringList& options = {}) {
        const Home owner;
        const QTemporaryDir& home = owner.folder;
        const QString user = QStringLiteral("recipient@example.org");
        const ProcessRun made = runIn(
            home,
            {QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"), user,
             QStringLiteral("future-default"), QStringLiteral("default"), QStringLiteral("never")},
            {}, {});
        if (made.status != 0)
            return made;
        return runIn(home,
                     QStringList{QStringLiteral("--trust-model"), QStringLiteral("always"),
                                 QStringLiteral("--encrypt"), QStringLiteral("--recipient"), user} +
                         options,
                     plain, {});
    }

    // What gpg says of a message's packets, its passphrase given.
    static QByteArray packets(const QByteArray& message, const QByteArray& passphrase) {
        return run({QStringLiteral("--list-packets")}, message, passphrase).output;
    }

    // gpg starts an agent for each home folder; it goes with the folder.
    struct Home {
        QTemporaryDir folder;
        ~Home() {
            QProcess::execute(QStringLiteral("gpgconf"),
                              {QStringLiteral("--homedir"), folder.path(), QStringLiteral("--kill"),
                               QStringLiteral("gpg-agent")});
        }
    };

    // In a home folder kept over several calls, as a user's gpg runs.
    static ProcessRun runIn(const QTemporaryDir& home, const QStringList& arguments,
                            const QByteArray& input, const QByteArray& passphrase) {
        QStringList all = {QStringLiteral("--batch"),         QStringLiteral("--no-tty"),
                           QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                           QStringLiteral("--homedir"),       home.path()};
        if (!passphrase.isNull()) {
            const QString file = QDir(home.path()).filePath(QStringLiteral("passphrase"));
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                out.write(passphrase) != passphrase.size()) {
                return {};
            }
            all << QStringLiteral("--passphrase-file") << file;
        }
        QProcess gpg;
        return runProcess(gpg, QStringLiteral("gpg"), all + arguments, input);
    }
};

} // namespace test_support
