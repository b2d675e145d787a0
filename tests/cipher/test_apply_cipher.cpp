// The cipher run: the key's walk over the text, known outputs, the round trip,
// and stopping, replacing the key or nesting a run midway.
// It stays whole: it is only just over the size, and every case leans on the
// same code page, fixed generator and key helpers above.
#include "cipher/apply_cipher.h"
#include "cipher/generator_r.h"
#include "core_test_main.h"
#include "platform/code_page.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

using cipher::ApplyCipher;
using cipher::CipherHooks;
using platform::CodePage;

namespace {

// Loads a code page once per name and returns a reference that stays valid until the program ends:
// the map is static, and std::map never moves its elements when more are added. The hooks keep
// bare pointers to these pages, so a container that relocates its elements would leave them
// dangling. An unknown name ends the run through qFatal, so the lines after it can take the value
// without another check.
const CodePage& codePageNamed(const QString& name) {
    static std::map<QString, CodePage> pages;
    auto found = pages.find(name);
    if (found == pages.end()) {
        const platform::Result<CodePage> page = CodePage::fromName(name);
        if (!page)
            qFatal("%s", qPrintable(page.failure().reason));
        found = pages.emplace(name, *page).first;
    }
    return found->second;
}

const CodePage& windows1251() {
    return codePageNamed(QStringLiteral("windows-1251"));
}

// A generator that always draws r and remembers every argument it was given.
struct FixedGenerator {
    float r;
    QList<double> arguments;

    // The returned function captures this, so the FixedGenerator must outlive the hooks that hold
    // it. The arguments land in this object, which lets a test count the draws as well as compare
    // their values.
    std::function<float(double)> hook() {
        return [this](double x) {
            arguments.append(x);
            return r;
        };
    }
};

// The starting point for most cases: event processing does nothing, so no pending event can stop a
// run, and codes come from windows-1251. The generator stays as CipherHooks sets it; a case that
// needs a certain walk replaces it afterwards.
CipherHooks withoutEvents() {
    CipherHooks hooks;
    hooks.processEvents = [] {};
    hooks.codePage = &windows1251();
    return hooks;
}

// Key characters 'A', 'B', ... stand for their positions 1, 2, ....
QString positionKey(int length) {
    QString key;
    for (int position = 1; position <= length; ++position)
        key.append(QChar(u'A' + position - 1));
    return key;
}

// Against a text of code 0 every character becomes its key character.
QString zeroText(int length) {
    // 0 XOR 'C' is 'C', so the output spells out the walk: "ABCDC" means that positions 1, 2, 3,
    // 4, 3 served in turn.
    return QString(length, QChar(u'\0'));
}

// The inverse of positionKey: 'A' gives 1 and 'D' gives 4. It makes sense only for output of a
// zero text under such a key.
QList<int> positionsOf(const QString& keyCharacters) {
    QList<int> positions;
    for (QChar character : keyCharacters)
        positions.append(character.unicode() - u'A' + 1);
    return positions;
}

// The key position that served each character, found from the codes alone: an
// unchanged character had the code of its key character, a changed one the XOR.
QList<int> positionsUsed(const QString& text, const QString& key, const QString& output) {
    const CodePage& page = windows1251();
    QList<int> positions;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::uint8_t before = page.byteOf(text[i].unicode());
        const std::uint8_t after = page.byteOf(output[i].unicode());
        // 'H' (0x48) that became 'h' (0x68) gives the key code 0x20. When nothing changed, the XOR
        // would be 0, which tells nothing, but then the key code was the character's own code.
        const std::uint8_t keyCode = before == after ? before : before ^ after;
        // indexOf finds the first match or -1, so adding 1 gives a position counted from 1, or 0
        // when the code is not in the key. A repeated key character would be credited to its first
        // place, so the key must hold distinct characters.
        positions.append(static_cast<int>(key.indexOf(QChar(page.unitOf(keyCode)))) + 1);
    }
    return positions;
}

// The upper bound of bounded is excluded, so codes run from 1 to 255. Code 0 has to stay out for
// the round trip: 0 under key code k becomes k, and the second run then leaves k alone because it
// equals its key character, so the 0 would never come back.
QString randomText(QRandomGenerator& random, int length) {
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(windows1251().unitOf(static_cast<std::uint8_t>(random.bounded(1, 256)))));
    return text;
}

// A key of distinct codes, so that each character tells its position.
QString randomDistinctKey(QRandomGenerator& random, int length) {
    // Holds the codes 1 to 255 once each, so the length asked for must not exceed 255.
    std::vector<int> codes(255);
    std::iota(codes.begin(), codes.end(), 1);
    std::shuffle(codes.begin(), codes.end(), random);
    QString key;
    for (int i = 0; i < length; ++i)
        key.append(QChar(windows1251().unitOf(static_cast<std::uint8_t>(codes[i]))));
    return key;
}

} // namespace

// Qt Test runs the private slots in turn and calls a slot once for each row that its _data partner
// adds. The column names and types there must match the QFETCH lines of the slot, or the run
// aborts.
class ApplyCipherTest : public QObject {
    Q_OBJECT

private slots:
    // Apart from K=1, the start named in a row is the whole part of (K + 2) * r: K=4 with r=0.4
    // gives 2.4, so 2. The walk steps before it serves, so start 2 going up serves 3, then 4, then
    // turns without serving the end twice. Rows with r below 0.5 go up first and the others go
    // down.
    void walkFollowsLengthsAndGenerator_data() {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<float>("r");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("K=1 never walks") << 1 << 5 << 0.7f << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("K=2 r=0.1 starts at 0") << 2 << 6 << 0.1f << QList<int>{1, 2, 1, 2, 1, 2};
        QTest::newRow("K=4 r=0.1 starts at 0")
            << 4 << 8 << 0.1f << QList<int>{1, 2, 3, 4, 3, 2, 1, 2};
        QTest::newRow("K=4 r=0.2 starts at 1")
            << 4 << 8 << 0.2f << QList<int>{2, 3, 4, 3, 2, 1, 2, 3};
        QTest::newRow("K=4 r=0.4 starts at 2 going up")
            << 4 << 8 << 0.4f << QList<int>{3, 4, 3, 2, 1, 2, 3, 4};
        QTest::newRow("K=4 r=0.5 starts at 3 going down")
            << 4 << 8 << 0.5f << QList<int>{2, 1, 2, 3, 4, 3, 2, 1};
        QTest::newRow("K=4 r=0.6 starts at 3 going down")
            << 4 << 8 << 0.6f << QList<int>{2, 1, 2, 3, 4, 3, 2, 1};
        QTest::newRow("K=4 r=0.7 starts at K")
            << 4 << 8 << 0.7f << QList<int>{3, 2, 1, 2, 3, 4, 3, 2};
        // 5 * 0.9 is 4.5, so the start is 4, one past the end of a three-character key. Because
        // the step comes before the first use, position 3 serves first and nothing outside the key
        // is read. Start 0 is the mirror case, whose first step lands on 1.
        QTest::newRow("K=3 r=0.9 starts at K+1")
            << 3 << 8 << 0.9f << QList<int>{3, 2, 1, 2, 3, 2, 1, 2};
        QTest::newRow("K=10 r=0.3 starts at 3 going up")
            << 10 << 12 << 0.3f << QList<int>{4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5};
        QTest::newRow("N=1 K=2 r=0.1") << 2 << 1 << 0.1f << QList<int>{1};
        QTest::newRow("N=1 K=4 r=0.4") << 4 << 1 << 0.4f << QList<int>{3};
        QTest::newRow("N=1 K=3 r=0.9") << 3 << 1 << 0.9f << QList<int>{3};
    }
    void walkFollowsLengthsAndGenerator() {
        QFETCH(int, keyLength);
        QFETCH(int, textLength);
        QFETCH(float, r);
        QFETCH(QList<int>, positions);
        FixedGenerator generator{r, {}};
        CipherHooks hooks = withoutEvents();
        hooks.generator = generator.hook();
        bool running = true;

        const QString output =
            ApplyCipher(zeroText(textLength), positionKey(keyLength), running, hooks);

        QCOMPARE(positionsOf(output), positions);
        QVERIFY(running);
        // Both draws take minus the key length over the text length: K=4 and N=8 give -0.5. The
        // cast must come before the division, as -4 / 8 in whole numbers would be 0. A
        // one-character key has nowhere to walk, so no draw is expected for it.
        const double x = static_cast<double>(-keyLength) / textLength;
        const QList<double> expectedArguments = keyLength == 1 ? QList<double>{} : QList{x, x};
        QCOMPARE(generator.arguments, expectedArguments);
    }

    void knownOutputs_data() {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<float>("r");
        QTest::addColumn<QString>("expected");
        const QString cp1251 = QStringLiteral("windows-1251");
        // The space is 0x20, the bit that separates upper from lower case in Latin letters: 'H'
        // 0x48 becomes 'h' 0x68. A space in the text equals the key character and stays, where the
        // XOR would have made it 0.
        QTest::newRow("space key swaps Latin case, spaces stay") << cp1251 << "Hello World"
                                                                 << " " << 0.f << "hELLO wORLD";
        QTest::newRow("space key swaps Cyrillic case")
            << cp1251 << QStringLiteral("Привет Мир") << " " << 0.f << QStringLiteral("пРИВЕТ мИР");
        // With r=0.1 the walk is 1, 2, 1, 2. 'A' meets 'A' and stays, then 'A' XOR 'B' is 0x41 XOR
        // 0x42, which is 3. The escape is octal because it ends after three digits; a hexadecimal
        // one would swallow the 'A' that follows.
        QTest::newRow("characters equal to their key character stay")
            << cp1251 << "AAAA"
            << "AB" << 0.1f << QStringLiteral("A\003A\003");
        QTest::newRow("text of the one key character stays") << cp1251 << "zzz"
                                                             << "z" << 0.f << "zzz";
        QTest::newRow("character outside the code page counts as '?'")
            << cp1251 << QStringLiteral("é") << "A" << 0.f << "~";
        // The same letter and key give different results in the two code pages, which shows that
        // the XOR works on the page's codes and not on Unicode. In windows-1251 it is 0xA8 turning
        // into 0x88, in KOI8-R 0xB3 turning into 0x93.
        QTest::newRow("codes of windows-1251")
            << cp1251 << QStringLiteral("Ё") << " " << 0.f << QStringLiteral("€");
        QTest::newRow("codes of KOI8-R")
            << QStringLiteral("KOI8-R") << QStringLiteral("Ё") << " " << 0.f << QStringLiteral("⌠");
    }
    void knownOutputs() {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(float, r);
        QFETCH(QString, expected);
        FixedGenerator generator{r, {}};
        CipherHooks hooks = withoutEvents();
        hooks.generator = generator.hook();
        hooks.codePage = &codePageNamed(codePage);
        bool running = true;

        QCOMPARE(ApplyCipher(text, key, running, hooks), expected);
        // A character outside the code page comes back as its stand-in '?'.
        const bool coveredText = std::all_of(text.begin(), text.end(), [&](QChar character) {
            return hooks.codePage->covers(character.unicode());
        });
        if (coveredText)
            QCOMPARE(ApplyCipher(expected, key, running, hooks), text);
    }

    void generatorGivesKnownValueAndWalk() {
        // The divisor is 2 to the 24th and the numerator fits a float's 24-bit significand, so the
        // expected value is exact and can be compared without a tolerance.
        QCOMPARE(cipher::R(-0.1), 5758501.0f / 16777216.0f);

        CipherHooks hooks = withoutEvents();
        hooks.generator = cipher::R;
        bool running = true;
        // 10 key characters over 100 text characters give the argument -0.1, the one checked
        // above. The draw is about 0.343, and 12 * 0.343 is 4.1, so the walk starts at 4 going up
        // and serves 5 first.
        const QString output = ApplyCipher(zeroText(100), positionKey(10), running, hooks);
        QCOMPARE(positionsOf(output.first(8)), (QList<int>{5, 6, 7, 8, 9, 10, 9, 8}));
    }

    void applyingTwiceRestoresText_data() {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("keyLength");
        QTest::newRow("one character, one-character key") << 1 << 1;
        QTest::newRow("one character, longer key") << 1 << 7;
        QTest::newRow("text shorter than key") << 3 << 50;
        QTest::newRow("one-character key") << 300 << 1;
        QTest::newRow("two-character key") << 301 << 2;
        QTest::newRow("dialog-sized key") << 5000 << 50;
        QTest::newRow("full pane") << 65500 << 10;
    }
    void applyingTwiceRestoresText() {
        QFETCH(int, textLength);
        QFETCH(int, keyLength);
        // The seed comes from the row's lengths, so a failing row repeats with the same texts and
        // keys.
        QRandomGenerator random(static_cast<quint32>(textLength * 131 + keyLength));
        const CipherHooks hooks = withoutEvents();
        for (int round = 0; round < 5; ++round) {
            const QString text = randomText(random, textLength);
            const QString key = randomText(random, keyLength);
            bool running = true;

            const QString once = ApplyCipher(text, key, running, hooks);
            QCOMPARE(once.size(), text.size());
            // A 0 in the output would mean that a character equal to its key character was XORed
            // instead of left alone, and the second run could not restore it.
            QVERIFY(!once.contains(QChar(u'\0')));
            QCOMPARE(ApplyCipher(once, key, running, hooks), text);
        }
    }

    void walkIgnoresContents_data() {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("keyLength");
        QTest::newRow("N=1") << 1 << 5;
        QTest::newRow("short key") << 50 << 7;
        QTest::newRow("long key") << 333 << 40;
    }
    // Two texts and two keys share only their lengths. The positions that served must agree,
    // because the second run of a round trip sees a changed text and still has to follow the first
    // run's walk.
    void walkIgnoresContents() {
        QFETCH(int, textLength);
        QFETCH(int, keyLength);
        QRandomGenerator random(static_cast<quint32>(textLength * 7 + keyLength));
        const CipherHooks hooks = withoutEvents();
        bool running = true;
        const QString firstText = randomText(random, textLength);
        const QString firstKey = randomDistinctKey(random, keyLength);
        const QString secondText = randomText(random, textLength);
        const QString secondKey = randomDistinctKey(random, keyLength);

        const QList<int> first =
            positionsUsed(firstText, firstKey, ApplyCipher(firstText, firstKey, running, hooks));
        const QList<int> second = positionsUsed(secondText, secondKey,
                                                ApplyCipher(secondText, secondKey, running, hooks));

        QCOMPARE(first, second);
        // Guards the comparison above: two lists full of 0, the mark for a code not found in the
        // key, would also be equal.
        QVERIFY(!first.contains(0));
    }

    void emptyInputClearsRunning_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty text") << ""
                                    << "key";
        QTest::newRow("empty key") << "text"
                                   << "";
        QTest::newRow("both empty") << ""
                                    << "";
    }
    // With nothing to walk over, the run has to return before it draws or processes events, yet it
    // still clears the caller's flag. Comparing with QString() accepts a null as well as an empty
    // string.
    void emptyInputClearsRunning() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        FixedGenerator generator{0.5f, {}};
        int events = 0;
        CipherHooks hooks = withoutEvents();
        hooks.generator = generator.hook();
        hooks.processEvents = [&events] { ++events; };
        bool running = true;

        QCOMPARE(ApplyCipher(text, key, running, hooks), QString());
        QVERIFY(!running);
        QVERIFY(generator.arguments.isEmpty());
        QCOMPARE(events, 0);
    }

    void stopEndsRunWithEmptyResult_data() {
        QTest::addColumn<int>("stopAtEvent");
        QTest::newRow("at the first event processing") << 1;
        QTest::newRow("in the middle") << 4;
        QTest::newRow("before the last character") << 12;
    }
    // Events are processed once before each character, so the twelfth call precedes the last of
    // the 12 characters here. Even then the finished part is dropped and the result is empty. The
    // exact event count shows that the run ends at once and does not go on polling.
    void stopEndsRunWithEmptyResult() {
        QFETCH(int, stopAtEvent);
        const QString text = QStringLiteral("Тайный текст");
        const QString untouched = text;
        bool running = true;
        int events = 0;
        CipherHooks hooks = withoutEvents();
        hooks.processEvents = [&] {
            if (++events == stopAtEvent)
                running = false;
        };

        QCOMPARE(ApplyCipher(text, QStringLiteral("ключ"), running, hooks), QString());
        QCOMPARE(events, stopAtEvent);
        QVERIFY(!running);
        QCOMPARE(text, untouched);
    }

    void realEventProcessingDeliversStop() {
        bool running = true;
        // A queued call runs only when the application's events are processed. No hooks are passed
        // below, so the flag can fall during the run only if the default hooks process events. The
        // result would otherwise be the full ciphertext.
        QMetaObject::invokeMethod(
            qApp, [&running] { running = false; }, Qt::QueuedConnection);

        QCOMPARE(ApplyCipher(QStringLiteral("текст"), QStringLiteral("ключ"), running), QString());
    }

    void keyReplacedDuringRun_data() {
        QTest::addColumn<QString>("newKey");
        QTest::addColumn<QString>("expected");
        // Key "ABCD" walks 1, 2, 3, 4, 3, 2, 1, 2; the new key serves from the fifth character.
        QTest::newRow("longer key") << "wxyz12"
                                    << "ABCDyxwx";
        // The fifth to eighth characters use positions 3, 2, 1, 2, which are y, x, w, x in the new
        // key. The longer key above gives the same result, so the walk keeps the length it started
        // with and never reaches '1' or '2'.
        QTest::newRow("key of equal length") << "wxyz"
                                             << "ABCDyxwx";
        // Position 3 is past the end of "wx", so 'C' of the start key serves there, and the new
        // key serves again from position 2. With the emptied key below, all four remaining
        // positions fall back in this way.
        QTest::newRow("shorter key lends from the start key") << "wx"
                                                              << "ABCDCxwx";
        QTest::newRow("emptied key") << ""
                                     << "ABCDCBAB";
    }
    void keyReplacedDuringRun() {
        QFETCH(QString, newKey);
        QFETCH(QString, expected);
        QString currentKey = QStringLiteral("ABCD");
        FixedGenerator generator{0.1f, {}};
        int events = 0;
        CipherHooks hooks = withoutEvents();
        hooks.generator = generator.hook();
        // The run has to see this assignment through its key argument, so currentKey itself must
        // be passed below, not a copy.
        hooks.processEvents = [&] {
            if (++events == 5)
                currentKey = newKey;
        };
        bool running = true;

        QCOMPARE(ApplyCipher(zeroText(8), currentKey, running, hooks), expected);
    }

    void keyBeyondSixteenBits_data() {
        QTest::addColumn<float>("r");
        QTest::addColumn<QString>("expected");
        // 40002 * 0.99999 is about 40001.6, so the start is 40001 and position 40000 serves first,
        // the only 'B'. A position or length held in a signed 16-bit number would wrap above 32767
        // and miss it.
        QTest::newRow("starts at K+1") << 0.99999f << "BAA";
        QTest::newRow("starts low, goes up") << 0.1f << "AAA";
    }
    void keyBeyondSixteenBits() {
        QFETCH(float, r);
        QFETCH(QString, expected);
        const QString key = QString(39999, QChar(u'A')) + QChar(u'B');
        FixedGenerator generator{r, {}};
        CipherHooks hooks = withoutEvents();
        hooks.generator = generator.hook();
        bool running = true;

        QCOMPARE(ApplyCipher(zeroText(3), key, running, hooks), expected);
        QCOMPARE(generator.arguments.front(), -40000.0 / 3);
    }

    void keyBeyondSixteenBitsRestoresText() {
        QRandomGenerator random(40000);
        const QString key = randomText(random, 40000);
        const QString text = randomText(random, 1000);
        const CipherHooks hooks = withoutEvents();
        bool running = true;

        QCOMPARE(ApplyCipher(ApplyCipher(text, key, running, hooks), key, running, hooks), text);
    }

    void nestedRunDoesNotDisturbOuterRun() {
        const QString key = QStringLiteral("ключ-47");
        const QString outerText = QStringLiteral("Внешний прогон шифра");
        const QString innerText = QStringLiteral("Inner run of the cipher");
        // Both runs are first made alone with the same hooks, which gives the outputs that the
        // nested pair must repeat.
        const CipherHooks quiet = withoutEvents();
        bool running = true;
        const QString outerAlone = ApplyCipher(outerText, key, running, quiet);
        const QString innerAlone = ApplyCipher(innerText, key, running, quiet);

        QString innerNested;
        int events = 0;
        CipherHooks hooks = quiet;
        // At the third event the outer run is two characters in. A position, direction or key kept
        // outside the call would be overwritten by the inner run and spoil the rest of the outer
        // text. Both share the running flag, which a completed run leaves true.
        hooks.processEvents = [&] {
            if (++events == 3)
                innerNested = ApplyCipher(innerText, key, running, quiet);
        };

        QCOMPARE(ApplyCipher(outerText, key, running, hooks), outerAlone);
        QCOMPARE(innerNested, innerAlone);
    }
};

TAINOSLOV_CORE_TEST_MAIN(ApplyCipherTest)
#include "test_apply_cipher.moc"
