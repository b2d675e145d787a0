/*
 * Checks that the process starts out dumpable, with a prctl flag of 1, and that
 * makeProcessUndumpable succeeds and turns it to 0.
 */
#include "core_test_main.h"
#include "platform/process_hardening.h"

#include <QTest>
#include <sys/prctl.h>

class ProcessHardeningTest : public QObject {
    Q_OBJECT

private slots:
    void processBecomesUndumpable() {
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
        QVERIFY(platform::makeProcessUndumpable());
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
};

TAINOSLOV_CORE_TEST_MAIN(ProcessHardeningTest)
#include "test_process_hardening.moc"
