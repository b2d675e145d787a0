// How a file's bytes are a pane's text: in the code page, or in UTF-8 as other
// programs write it, with or without the byte order mark.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class FileEncoding { codePage, utf8, utf8WithMark };

// Which encodings a read tells apart. The cipher's texts are code-page bytes,
// and a short one may happen to be valid UTF-8.
enum class Detection { utf8OrCodePage, codePageOnly };

struct FileText {
    QString text;
    FileEncoding encoding = FileEncoding::codePage;
};

// UTF-8 for bytes that are valid UTF-8 and hold a character beyond ASCII (the
// mark counts); the code page for every other file, ASCII included, byte for
// byte. The mark is not part of the text.
FileText decodeFileText(const QByteArray& bytes, Detection detection);
// Written back in the encoding it was read in, the text gives the same bytes.
QByteArray encodeFileText(const QString& text, FileEncoding encoding);

} // namespace platform
