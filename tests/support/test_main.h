// Entry point of the window tests: a headless application with a fixed dpi and
// temporary configuration, data and working folders, so that no test reads or
// writes the user's own settings.
#pragma once

#include "core_test_main.h"

#include <QApplication>

#define TAINOSLOV_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char** argv) {                                                              \
        test_support::IsolatedEnvironment environment;                                             \
        QApplication app(argc, argv);                                                              \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
