// The code run against the window's character run: the same bytes for the same
// text and key, in every code page, whatever the walk's start.
#include "cipher/apply_cipher.h"
#include "cipher/apply_cipher_to_codes.h"
#include "cipher/generator_r.h"
#include "core_test_main.h"
#include "platform/code_page.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>

using platform::CodePage;

namespace {

// Returns a copy, so a caller that puts a pointer to the page in the hooks has to keep its own
// page alive during the run.
CodePage codePageNamed(const char* name) {
    const platform::Result<CodePage> page = CodePage::fromName(QString::fromLatin1(name));
    if (!page)
        qFatal("%s", qPrintable(page.failure().reason));
    return *page;
}

// 255 bytes, from 1 to 255. Code 0 is left out here and has a row of its own.
QByteArray everyCode() {
    QByteArray codes;
    for (int code = 1; code <= 255; ++code)
        codes.append(static_cast<char>(code));
    return codes;
}

QByteArray randomCodes(qsizetype length, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray codes(length, Qt::Uninitialized);
    for (char& code : codes)
        code = static_cast<char>(random.bounded(1, 256));
    return codes;
}

// The walk's start: the real generator, or a fixed draw for the lowest and the
// highest start.
std::function<float(double)> generatorFor(const QString& start) {
    // 0 puts the start before the first key character and 0.99999 puts it just past the last, the
    // two edges of the walk. A name other than these two falls through to the real generator.
    if (start == u"lowest")
        return [](double) { return 0.0f; };
    if (start == u"highest")
        return [](double) { return 0.99999f; };
    return cipher::R;
}

// The reference result: bytes are decoded to characters, run through ApplyCipher and encoded
// again. This equals a run over bare codes only if the page maps each code to a character of its
// own and back.
QByteArray windowCipher(const CodePage& page, const QByteArray& text, const QByteArray& key,
                        const std::function<float(double)>& generator) {
    cipher::CipherHooks hooks;
    hooks.processEvents = [] {};
    hooks.generator = generator;
    hooks.codePage = &page;
    bool running = true;
    return page.encode(cipher::ApplyCipher(page.decode(text), page.decode(key), running, hooks));
}

} // namespace

class ApplyCipherToCodesTest : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsTheCharacterRun_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("start");
        const QList<std::pair<const char*, QByteArray>> texts = {
            {"every code twice", everyCode() + everyCode()},
            {"lone CR and LF", QByteArrayLiteral("one\rtwo\nthree\r\n\r\r\n\n\n\rlast\r")},
            {"one character", QByteArrayLiteral("\xC6")},
            {"long", randomCodes(100003, 7)},
        };
        for (const auto& [textName, text] : texts) {
            for (const int keyLength : {1, 2, 10, 50}) {
                for (const char* start : {"R", "lowest", "highest"}) {
                    // The key's seed is its length, so one length means the same key bytes for all
                    // texts and starts.
                    QTest::addRow("%s, key %d, %s start", textName, keyLength, start)
                        << text << randomCodes(keyLength, quint32(keyLength)) << QString(start);
                }
            }
        }
        QTest::newRow("key of every code") << randomCodes(5000, 3) << everyCode() << "R";
        QTest::newRow("key longer than the text") << everyCode() << randomCodes(300, 4) << "R";
        // QByteArrayLiteral takes its length from the literal, so the zeros inside are kept. A
        // QByteArray built from a plain char pointer would stop at the first one.
        QTest::newRow("code 0 in text and key")
            << QByteArrayLiteral("a\0b\0\0c") << QByteArrayLiteral("k\0y") << "R";
        QTest::newRow("text equal to its key characters")
            << QByteArray(40, 'z') << QByteArray("z") << "R";
    }
    void sameBytesAsTheCharacterRun() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(QString, start);
        const std::function<float(double)> generator = generatorFor(start);
        const QByteArray untouched = text;
        // The code run is given no code page, so its output must match the character run under
        // both pages.
        for (const char* name : {"windows-1251", "KOI8-R"}) {
            const CodePage page = codePageNamed(name);

            QCOMPARE(cipher::applyCipherToCodes(text, key, generator),
                     windowCipher(page, text, key, generator));
        }
        QCOMPARE(text, untouched);
    }

    // The rows of the walk wrap at whole periods, so pieces that end inside a
    // row, or across one, must go on exactly where the last piece ended.
    void piecesGiveTheWholeTextsBytes_data() {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("piece");
        // A walk over K positions repeats after 2 * (K - 1) characters, so K=10 has a period of 18
        // and K=32765 one of 65528. The text below holds about three of the longest periods, and
        // the pieces of 70001 each cross a period's end, except for the shorter last one.
        for (const int keyLength : {1, 2, 10, 3000, 32765}) {
            for (const int piece : {1, 7, 4096, 4099, 70001}) {
                QTest::addRow("key %d, pieces of %d", keyLength, piece) << keyLength << piece;
            }
        }
    }
    void piecesGiveTheWholeTextsBytes() {
        QFETCH(int, keyLength);
        QFETCH(int, piece);
        const QByteArray text = randomCodes(200003, 11);
        const QByteArray key = randomCodes(keyLength, quint32(keyLength));
        // Shares its bytes with text until data() is first called for writing, which detaches it,
        // so text stays intact for the comparison.
        QByteArray pieces = text;
        // The cipher needs the length of the whole text at the start, because the draws depend on
        // key length over text length. The length of a piece would give another start. The object
        // then carries the walk from one apply call to the next, so pieces must come in order and
        // without gaps.
        cipher::CodeCipher cipher(key, text.size());
        for (qsizetype start = 0; start < pieces.size(); start += piece)
            cipher.apply(pieces.data() + start, std::min<qsizetype>(piece, pieces.size() - start));

        QCOMPARE(pieces, cipher::applyCipherToCodes(text, key));
    }

    void emptyTextOrKeyGivesNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty text") << QByteArray() << QByteArrayLiteral("key");
        QTest::newRow("empty key") << QByteArrayLiteral("text") << QByteArray();
    }
    // Covers the two early exits of the code run: without text there is nothing to change, and
    // without a key there is no position to serve from.
    void emptyTextOrKeyGivesNothing() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);

        QCOMPARE(cipher::applyCipherToCodes(text, key), QByteArray());
    }
};

TAINOSLOV_CORE_TEST_MAIN(ApplyCipherToCodesTest)
#include "test_apply_cipher_to_codes.moc"
