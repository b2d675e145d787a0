// Wiped memory for keys: what is dropped is gone, and a wipe never reaches a
// copy that someone else still holds (a cipher run keeps the key it started with).
#include "core_test_main.h"
#include "platform/secret_bytes.h"

#include <QTest>
#include <utility>

class SecretBytesTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsDroppedFromTheEndIsWiped() {
        platform::SecretBytes bytes(4);
        for (const char byte : {'k', 'e', 'y', '!'})
            bytes.append(std::uint8_t(byte));
        QVERIFY(bytes.isFull());
        bytes.resize(1);
        bytes.resize(4);
        QCOMPARE(bytes.view(), QByteArrayView("k\0\0\0", 4));
    }

    void aMoveTakesTheBytesAlong() {
        platform::SecretBytes from(3);
        from.append('a');
        platform::SecretBytes to(0);
        to = std::move(from);
        QCOMPARE(to.view(), QByteArrayView("a"));
        QCOMPARE(to.capacity(), 3);
        platform::SecretBytes constructed(std::move(to));
        QCOMPARE(constructed.view(), QByteArrayView("a"));
    }

    void aWipedTextLeavesTheCopiesOthersHold() {
        QString key = QStringLiteral("ключ") + QString::number(7);
        const QString heldByARun = key;
        platform::wipe(key);
        QVERIFY(key.isEmpty());
        QCOMPARE(heldByARun, QStringLiteral("ключ7"));

        QByteArray codes("codes");
        codes.detach();
        const QByteArray held = codes;
        platform::wipe(codes);
        QVERIFY(codes.isEmpty());
        QCOMPARE(held, QByteArray("codes"));
    }
};

TAINOSLOV_CORE_TEST_MAIN(SecretBytesTest)
#include "test_secret_bytes.moc"
