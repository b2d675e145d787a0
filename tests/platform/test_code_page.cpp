/*
 * Checks how single-byte code pages turn UTF-16 text into bytes and back, and how the page in
 * force is chosen. The conversion tests build a page by name and compare both directions,
 * including what happens to units the page lacks. The other tests go through the process-wide
 * active page, which depends on the `TAINOSLOV_CODEPAGE` environment variable. That variable and
 * the active page outlive a single test, and Qt Test runs the slots in the order they are
 * declared, so moving a slot can change what a later one starts from.
 */
#include "core_test_main.h"
#include "platform/code_page.h"

#include <QObject>
#include <QTest>
#include <set>

using platform::CodePage;

namespace {

CodePage pageNamed(const QString& name) {
    const platform::Result<CodePage> page = CodePage::fromName(name);
    // `QVERIFY` returns from a void function and cannot be used in this helper, so a refused name
    // ends the whole program with its reason instead. Past this check the result holds a page and
    // may be dereferenced.
    if (!page)
        qFatal("%s", qPrintable(page.failure().reason));
    return *page;
}

// Byte n sits at index n - 1, 255 bytes in all. Zero has rows of its own further down.
QByteArray allBytesButZero() {
    QByteArray bytes;
    for (int code = 1; code <= 255; ++code)
        bytes.append(static_cast<char>(code));
    return bytes;
}

} // namespace

// Tests that need a particular page build their own with `pageNamed` and do not touch the active
// one. Only the first test and the two environment tests at the end use `CodePage::active()`.
class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    // Must run first: nothing may have asked for the active code page before.
    void activeFollowsEnvironmentWithoutConfiguration() {
        // Set before the first call of `active()`, which has to pick the page up without any call
        // to `configureFromEnvironment`.
        qputenv("TAINOSLOV_CODEPAGE", "KOI8-R");
        QCOMPARE(CodePage::active().name(), QStringLiteral("KOI8-R"));
        // In KOI8-R the byte 0xC0 is "ю", while in windows-1251 it is "А". The byte therefore
        // shows that the mapping changed and not just the reported name.
        QCOMPARE(int(CodePage::active().byteOf(u'ю')), 0xC0);
    }

    void everyByteButZeroSurvivesTextAndBack_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("windows-1251") << "windows-1251";
        QTest::newRow("KOI8-R") << "KOI8-R";
        QTest::newRow("ISO-8859-5") << "ISO-8859-5";
        QTest::newRow("windows-1253, with unassigned bytes") << "windows-1253";
    }
    void everyByteButZeroSurvivesTextAndBack() {
        QFETCH(QString, name);
        const CodePage page = pageNamed(name);
        const QString text = page.decode(allBytesButZero());
        // One unit per byte, so an index in the text is also an index in the bytes.
        QCOMPARE(text.size(), 255);
        QCOMPARE(page.encode(text), allBytesButZero());
        // No two bytes may decode to the same unit. If unassigned bytes all became U+FFFD, the set
        // would be smaller than 255 and encoding could not restore them.
        const std::set<char16_t> distinctUnits(text.utf16(), text.utf16() + text.size());
        QCOMPARE(distinctUnits.size(), std::size_t{255});
        for (QChar unit : text)
            QVERIFY(page.covers(unit.unicode()));
    }

    void unitsAndTheirBytes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<char16_t>("unit");
        QTest::addColumn<int>("byte");
        QTest::newRow("1251 zero") << "windows-1251" << u'\0' << 0x00;
        // A real question mark is covered by the page, yet has the same byte, 0x3F, that missing
        // units get. Only `covers` tells the two cases apart.
        QTest::newRow("1251 question mark") << "windows-1251" << u'?' << 0x3F;
        QTest::newRow("1251 capital A") << "windows-1251" << u'А' << 0xC0;
        QTest::newRow("1251 small be") << "windows-1251" << u'б' << 0xE1;
        QTest::newRow("1251 capital yo") << "windows-1251" << u'Ё' << 0xA8;
        QTest::newRow("1251 euro") << "windows-1251" << u'€' << 0x88;
        // An unassigned byte maps to the unit with the same number, 0x98 to U+0098 here and 0xD2
        // to U+00D2 in the next row, which keeps such bytes reversible.
        QTest::newRow("1251 unassigned 0x98") << "windows-1251" << u'\u0098' << 0x98;
        QTest::newRow("1253 unassigned 0xD2") << "windows-1253" << u'\u00D2' << 0xD2;
        QTest::newRow("KOI8-R capital yo") << "KOI8-R" << u'Ё' << 0xB3;
        QTest::newRow("ISO-8859-5 capital A") << "ISO-8859-5" << u'А' << 0xB0;
    }
    void unitsAndTheirBytes() {
        QFETCH(QString, name);
        QFETCH(char16_t, unit);
        QFETCH(int, byte);
        const CodePage page = pageNamed(name);
        QCOMPARE(int(page.byteOf(unit)), byte);
        QCOMPARE(page.unitOf(static_cast<std::uint8_t>(byte)), unit);
        QVERIFY(page.covers(unit));
    }

    void missingUnitBecomesQuestionMark_data() {
        QTest::addColumn<char16_t>("unit");
        QTest::newRow("e acute") << u'é';
        QTest::newRow("u umlaut") << u'ü';
        QTest::newRow("hiragana a") << u'あ';
        QTest::newRow("replacement character") << u'\uFFFD';
        // This and the next row are the two halves of U+1F600. Each is looked up alone, which is
        // why an emoji ends up as two question marks.
        QTest::newRow("high surrogate") << char16_t(0xD83D);
        QTest::newRow("low surrogate") << char16_t(0xDE00);
    }
    void missingUnitBecomesQuestionMark() {
        QFETCH(char16_t, unit);
        const CodePage page = pageNamed("windows-1251");
        QCOMPARE(int(page.byteOf(unit)), 0x3F);
        QVERIFY(!page.covers(unit));
    }

    void textsAndTheirBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Cyrillic") << QStringLiteral("Аб") << QByteArray("\xC0\xE1");
        QTest::newRow("emoji is two characters") << QStringLiteral("a😀b") << QByteArray("a??b");
        // The sizes are passed explicitly because a zero would otherwise end both the text and the
        // bytes after the "x".
        QTest::newRow("zero inside") << QString::fromUtf16(u"x\0y", 3) << QByteArray("x\0y", 3);
    }
    void textsAndTheirBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const CodePage page = pageNamed("windows-1251");
        QCOMPARE(page.encode(text), bytes);
        if (!bytes.contains('?'))
            QCOMPARE(page.decode(bytes), text);
    }

    // Each lost unit becomes a '?' of its own; the first lost character is named whole.
    void lossesCountTheQuestionMarksAndNameTheFirst_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("first");
        QTest::newRow("none") << QStringLiteral("Тайна € abc") << 0 << QString();
        QTest::newRow("one accent") << QStringLiteral("café") << 1 << QStringLiteral("é");
        QTest::newRow("an emoji is two") << QStringLiteral("a😀") << 2 << QStringLiteral("😀");
        // "ü" and "é" lose one unit each and the emoji two, 4 in all; the spaces are kept. `first`
        // is "ü", the earliest in the text.
        QTest::newRow("several") << QStringLiteral("ü é 😀") << 4 << QStringLiteral("ü");
        QTest::newRow("a lone surrogate") << QString(QChar(0xD83D)) << 1 << QString(QChar(0xD83D));
        QTest::newRow("code 0 is kept") << QString(QChar(u'\0')) << 0 << QString();
    }
    void lossesCountTheQuestionMarksAndNameTheFirst() {
        QFETCH(QString, text);
        QFETCH(int, units);
        QFETCH(QString, first);
        const CodePage page = pageNamed("windows-1251");
        const CodePage::Losses losses = page.lossesIn(text);
        QCOMPARE(losses.units, units);
        QCOMPARE(losses.first, first);
        // Question marks already in the text are subtracted, leaving those that `encode` put in.
        // For "a😀" that is 2 - 0 = 2, so the reported count has to agree with the real encoding.
        QCOMPARE(page.encode(text).count('?') - text.count(u'?'), units);
    }

    void refusedName_data() {
        QTest::addColumn<QString>("name");
        // The names down to GBK are real encodings, but they can use more than one byte or unit
        // per character, so no table of 256 entries could hold them.
        QTest::newRow("UTF-8") << "UTF-8";
        QTest::newRow("UTF-16") << "UTF-16";
        QTest::newRow("UTF-7") << "UTF-7";
        QTest::newRow("Shift_JIS") << "Shift_JIS";
        QTest::newRow("GBK") << "GBK";
        QTest::newRow("unknown") << "no-such-code-page";
        QTest::newRow("empty") << "";
    }
    void refusedName() {
        QFETCH(QString, name);
        const platform::Result<CodePage> page = CodePage::fromName(name);
        QVERIFY(!page);
        // The reason must quote the refused name in guillemets, as in «GBK», so that a message
        // shows which setting was meant.
        QVERIFY(page.failure().reason.contains(QStringLiteral("«%1»").arg(name)));
    }

    void environmentSelectsCodePage() {
        qputenv("TAINOSLOV_CODEPAGE", "ISO-8859-5");
        // Reads the variable again and replaces the active page, although earlier tests have
        // already used it.
        QVERIFY(CodePage::configureFromEnvironment());
        QCOMPARE(CodePage::active().name(), QStringLiteral("ISO-8859-5"));
        QCOMPARE(int(CodePage::active().byteOf(u'А')), 0xB0);

        qunsetenv("TAINOSLOV_CODEPAGE");
        // An unset variable counts as success and brings back windows-1251, replacing the
        // ISO-8859-5 chosen above.
        QVERIFY(CodePage::configureFromEnvironment());
        QCOMPARE(CodePage::active().name(), QStringLiteral("windows-1251"));
    }

    void environmentNamingNoSingleBytePageGivesErrorAndWindows1251() {
        // Makes KOI8-R active first. The test before leaves windows-1251 in force, so without this
        // step the final check could not tell a fallback from a page that was simply left alone.
        qputenv("TAINOSLOV_CODEPAGE", "KOI8-R");
        CodePage::configureFromEnvironment();
        qputenv("TAINOSLOV_CODEPAGE", "UTF-8");
        const platform::Result<> configured = CodePage::configureFromEnvironment();
        QVERIFY(!configured);
        // The reason has to name both the variable and its value, so that a user can find what to
        // correct.
        QVERIFY(configured.failure().reason.contains(QStringLiteral("TAINOSLOV_CODEPAGE")));
        QVERIFY(configured.failure().reason.contains(QStringLiteral("UTF-8")));
        QCOMPARE(CodePage::active().name(), QStringLiteral("windows-1251"));
        qunsetenv("TAINOSLOV_CODEPAGE");
    }
};

TAINOSLOV_CORE_TEST_MAIN(CodePageTest)
#include "test_code_page.moc"
