// Ciphers standard input with the key given as the first argument, byte for
// byte as the program does, so that a test driving the real program from
// outside can tell what it must have written.
#include "cipher/apply_cipher.h"
#include "platform/code_page.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: cipher_tool KEY < input > output\n", stderr);
        return 2;
    }
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    const platform::CodePage& codePage = platform::CodePage::active();
    const QString key = QString::fromUtf8(argv[1]);
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    const QString result =
        cipher::ApplyCipher(codePage.decode(input.readAll()), key, running, quiet);
    output.write(codePage.encode(result));
    return 0;
}
