/*
 * Converts between UTF-16 units and single bytes through two lookup tables, filled once by asking
 * Qt's decoder about each byte in turn. Building a page does all the checking, so encoding,
 * decoding and counting losses are plain lookups that cannot fail. One page serves the whole
 * program from a static slot, filled on first use or by explicit configuration. References to it
 * stay valid, but configuring again changes the page they see.
 */
#include "platform/code_page.h"

#include <QStringDecoder>
#include <QtGlobal>

namespace platform {

namespace {

constexpr char environmentVariable[] = "TAINOSLOV_CODEPAGE";
constexpr char defaultName[] = "windows-1251";
constexpr std::uint8_t questionMark = 0x3F;

// What one byte decodes to on its own.
struct DecodedByte {
    bool assigned;
    QString units;
};

// A lead byte of a multibyte encoding gives no unit and no error, so it comes back assigned but
// empty, which makes fromName() reject the encoding.
DecodedByte decodeAlone(const QByteArray& name, std::uint8_t byte) {
    // A fresh decoder each time: Qt's converters keep an error once they have
    // met one, even across resetState().
    QStringDecoder decoder(name.constData());
    const char raw = static_cast<char>(byte);
    QString units = decoder.decode(QByteArrayView(&raw, 1));
    return {!decoder.hasError(), units};
}

// A variable set to nothing counts as unset.
QString environmentName() {
    const QString name = qEnvironmentVariable(environmentVariable);
    return name.isEmpty() ? QString::fromLatin1(defaultName) : name;
}

// Without the default page there is nothing to fall back on, so the program ends here.
CodePage defaultPage() {
    const Result<CodePage> page = CodePage::fromName(QString::fromLatin1(defaultName));
    if (!page)
        qFatal("%s", qPrintable(page.failure().reason));
    return *page;
}

std::optional<CodePage>& activeSlot() {
    static std::optional<CodePage> slot;
    return slot;
}

} // namespace

const CodePage& CodePage::active() {
    std::optional<CodePage>& slot = activeSlot();
    // The result can be dropped: the slot is filled on success and on failure alike.
    if (!slot)
        configureFromEnvironment();
    return *slot;
}

Result<> CodePage::configureFromEnvironment() {
    Result<CodePage> page = fromName(environmentName());
    if (page) {
        activeSlot() = std::move(*page);
        return {};
    }
    activeSlot() = defaultPage();
    return Failure{QString::fromLatin1(environmentVariable) + QStringLiteral(": ") +
                   page.failure().reason};
}

Result<CodePage> CodePage::fromName(const QString& name) {
    const QByteArray asciiName = name.toLatin1();
    const QStringDecoder decoder(asciiName.constData());
    if (name.isEmpty() || !decoder.isValid()) {
        return Failure{QStringLiteral("Кодовая страница «%1» неизвестна.").arg(name)};
    }

    const QString notSingleByte = QStringLiteral("«%1» — не однобайтовая кодовая страница.");
    CodePage page;
    page.name_ = QString::fromLatin1(decoder.name());
    // Units that no byte claims below keep the question mark. NUL is paired by hand, as the loop
    // starts at 1.
    page.bytes_.fill(questionMark);
    page.bytes_[0] = 0;
    for (int code = 1; code <= 255; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const DecodedByte decoded = decodeAlone(asciiName, byte);
        if (decoded.assigned && decoded.units.size() != 1) {
            return Failure{notSingleByte.arg(name)};
        }
        // An unassigned byte stands for the unit of the same number, so that
        // every byte survives a trip to text and back.
        const char16_t unit = decoded.assigned ? decoded.units.front().unicode() : char16_t(byte);
        page.units_[byte] = unit;
        page.bytes_[unit] = byte;
    }
    // If 0x41 and 0xC1 both decoded to "A", the later byte would own the unit, 0x41 would come
    // back as 0xC1, and the page is refused.
    for (int code = 1; code <= 255; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (page.byteOf(page.unitOf(byte)) != byte) {
            return Failure{
                QStringLiteral("Кодовая страница «%1» не сопоставляет байты знакам один к одному.")
                    .arg(name)};
        }
    }
    return page;
}

// Losses are silent here; lossesIn() tells of them beforehand.
QByteArray CodePage::encode(const QString& text) const {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(byteOf(text[i].unicode()));
    return bytes;
}

QString CodePage::decode(const QByteArray& bytes) const {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(unitOf(static_cast<std::uint8_t>(bytes[i])));
    return text;
}

// In windows-1251 a letter "я" followed by an emoji gives two units and the whole emoji as first.
// A genuine question mark is no loss, since it comes back as itself.
CodePage::Losses CodePage::lossesIn(const QString& text) const {
    Losses losses;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (covers(text[i].unicode()))
            continue;
        if (losses.units == 0) {
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            losses.first = text.mid(i, pair ? 2 : 1);
        }
        ++losses.units;
    }
    return losses;
}

// A text that begins with NUL gives an empty one.
QString beforeFirstNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace platform
