// Runs the registered benchmarks in a headless application whose settings,
// data and home folders are temporary, so that no figure touches the user's files.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

// beforeFoldersGo lets a benchmark close what it keeps open in them.
inline int runHeadlessBenchmarks(int argc, char** argv,
                                 const std::function<void()>& beforeFoldersGo = {}) {
    const QTemporaryDir home;
    for (const char* folder : {"config", "data", "home"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("HOME", QFile::encodeName(home.filePath(QStringLiteral("home"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeFoldersGo)
        beforeFoldersGo();
    return 0;
}
