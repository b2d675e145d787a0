// Bytes survive the trip to text and back in every single-byte code page the
// program accepts, and a unit that a code page lacks is written as '?'.
#include "platform/code_page.h"
#include "support/expect.h"
#include "support/input_reader.h"

#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using fuzz::expect;

struct PageUnderTest {
    platform::CodePage page;
    // Every unit that some byte decodes to.
    QSet<char16_t> units;
};

std::vector<PageUnderTest> acceptedPages() {
    const char* const names[] = {"windows-1250", "windows-1251", "windows-1252", "windows-1253",
                                 "windows-1254", "windows-1255", "windows-1256", "windows-1257",
                                 "windows-1258", "KOI8-R",       "KOI8-U",       "IBM866",
                                 "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-7",
                                 "ISO-8859-8",   "ISO-8859-15",  "macintosh",    "windows-874"};
    std::vector<PageUnderTest> pages;
    for (const char* name : names) {
        // A name that fromName refuses is skipped, so the list may be shorter than the names. It
        // must not end up empty, because the caller takes an index below its size.
        const platform::Result<platform::CodePage> page =
            platform::CodePage::fromName(QString::fromLatin1(name));
        if (!page)
            continue;
        QByteArray everyByte;
        // The counter is an int because one of eight bits would wrap from 255 to 0 and the loop
        // would not end.
        for (int code = 0; code <= 255; ++code)
            everyByte.append(char(code));
        const QString decoded = page->decode(everyByte);
        pages.push_back({*page, QSet<char16_t>(decoded.utf16(), decoded.utf16() + decoded.size())});
    }
    expect(!pages.empty(), "windows-1251 at least is a single-byte code page");
    return pages;
}

// Built on the first call and kept for the whole process, so the pages are not decoded again for
// every input and references into the list stay valid.
const std::vector<PageUnderTest>& pages() {
    static const std::vector<PageUnderTest> accepted = acceptedPages();
    return accepted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const PageUnderTest& tested = pages()[input.choice(pages().size())];
    const platform::CodePage& page = tested.page;
    const QByteArray bytes = input.rest();

    const QString text = page.decode(bytes);
    expect(text.size() == bytes.size(), "one character per byte");
    // This holds only if no two bytes decode to the same unit, codes without an assigned character
    // included.
    expect(page.encode(text) == bytes, "bytes to text and back are the same bytes");

    // The same bytes are now read as raw units, which brings in units that the page lacks;
    // decoding alone would never produce those.
    const QString units = fuzz::InputReader::units(bytes);
    const QByteArray encoded = page.encode(units);
    expect(encoded.size() == units.size(), "one byte per unit");
    for (qsizetype index = 0; index < units.size(); ++index) {
        const char16_t unit = units[index].unicode();
        if (tested.units.contains(unit)) {
            // The single byte is decoded again instead of being looked up in a table, so the test
            // needs no mapping of its own. The sizes checked above make this index valid in both
            // strings.
            expect(page.decode(encoded.sliced(index, 1)) == units[index],
                   "a unit of the code page comes back as itself");
        } else {
            expect(encoded[index] == '?', "a unit the code page lacks is written as '?'");
        }
    }
    return 0;
}
