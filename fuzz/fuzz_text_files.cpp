// A file of any bytes, read into either pane and written back, is the same file,
// in the code page or in UTF-8 as it was read; one longer than a pane holds is
// refused and leaves the pane as it was.
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "pane/text_pane.h"
#include "platform/code_page.h"
#include "platform/file_text.h"
#include "support/expect.h"
#include "support/input_reader.h"
#include "support/offscreen_application.h"
#include "support/scratch_folder.h"
#include "text_files/text_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

using forms::MessageBoxes;
using fuzz::expect;
using pane::TextPane;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    expect(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
           "the input file is written");
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    expect(file.open(QIODevice::ReadOnly), "the written file opens");
    return file.readAll();
}

struct Case {
    std::int16_t paneNumber;
    QByteArray bytes;
};

// The first byte's lowest bit picks the pane. The input's bytes after it make
// the file, or, for one first byte in sixteen, as many copies of them as make a
// file of about the most a pane holds at one to three bytes a character.
Case caseOf(fuzz::InputReader& input) {
    const std::uint8_t first = input.byte();
    const auto paneNumber = std::int16_t((first & 1) + 1);
    const bool nearTheLimit = first >= 0xF0;
    const QByteArray bytes = input.rest();
    if (!nearTheLimit || bytes.isEmpty())
        return {paneNumber, bytes};
    const int bytesPerCharacter = 1 + (first >> 1 & 3) % 3;
    const qsizetype length = (TextPane::maxLength - 2 + bytes.size() % 5) * bytesPerCharacter;
    return {paneNumber, bytes.repeated(length / bytes.size() + 1).first(length)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    fuzz::startOffscreenApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const auto [paneNumber, bytes] = caseOf(input);
    const QString readPath = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("read.txt"));
    const QString writtenPath = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("written.txt"));
    writeFile(readPath, bytes);
    MessageBoxes::resetForTests();
    MessageBoxes::interceptForTests();

    forms::Form window;
    TextPane pane;
    const QString previous = QStringLiteral("previous\r\n\x01");
    pane.setText(previous);
    pane.setTag(QStringLiteral("previous.txt"));
    const bool read = text_files::ReadTextFile(window, pane, paneNumber, readPath);
    expect(window.mousePointer() == forms::pointerDefault, "the pointer is restored");
    const platform::FileText expected =
        platform::decodeFileText(bytes, paneNumber == 1 ? platform::Detection::utf8OrCodePage
                                                        : platform::Detection::codePageOnly);
    if (expected.text.size() > TextPane::maxLength) {
        expect(!read && MessageBoxes::recordedForTests().size() == 1, "a file too long is refused");
        expect(pane.text() == previous && pane.Tag() == QStringLiteral("previous.txt"),
               "a refused file leaves the pane as it was");
        return 0;
    }
    expect(read && MessageBoxes::recordedForTests().isEmpty(), "a file of any bytes is read");
    expect(pane.text() == expected.text && pane.fileEncoding() == expected.encoding,
           "the pane holds the file's text");
    expect(expected.encoding != platform::FileEncoding::codePage ||
               pane.text() == platform::CodePage::active().decode(bytes),
           "a file in the code page gives one character per byte");
    expect(pane.Tag() == readPath, "the pane keeps the path read");

    expect(text_files::WriteTextFile(window, pane, writtenPath), "the pane's text is written");
    expect(MessageBoxes::recordedForTests().isEmpty(), "writing tells of no failure");
    expect(contentsOf(writtenPath) == bytes, "read and written back, the file is the same");
    expect(pane.Tag() == writtenPath, "the pane keeps the path written");
    return 0;
}
