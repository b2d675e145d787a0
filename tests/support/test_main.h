// Entry point of every test executable: a headless application with a fixed dpi
// and temporary configuration, data and working folders, so that no test reads
// or writes the user's own settings.
#pragma once

#include <QApplication>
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

#define TAINOSLOV_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char** argv) {                                                              \
        test_support::IsolatedEnvironment environment;                                             \
        QApplication app(argc, argv);                                                              \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
