// Entry point of the tests of the core (no Qt Gui or Widgets): temporary
// configuration, data and working folders, so that no test reads or writes the
// user's own settings. test_main.h is the same for the window tests.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace test_support {

class IsolatedEnvironment {
public:
    IsolatedEnvironment() {
        qputenv("XDG_CONFIG_HOME", QDir(root_.path()).filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", QDir(root_.path()).filePath("data").toUtf8());
        qputenv("HOME", QDir(root_.path()).filePath("home").toUtf8());
        QDir(root_.path()).mkpath("home");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
            qputenv("QT_FONT_DPI", "96");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QString path() const { return root_.path(); }

private:
    QTemporaryDir root_;
};

} // namespace test_support

#define TAINOSLOV_CORE_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char** argv) {                                                              \
        test_support::IsolatedEnvironment environment;                                             \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
