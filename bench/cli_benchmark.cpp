// The cipher without event processing over texts far longer than a pane, on
// characters as the window runs it and on codes as the command line does, and
// tainoslov-cli's whole path over a 64 MiB file beside a plain copy of it.
#include "cipher/apply_cipher.h"
#include "cipher/apply_cipher_to_codes.h"
#include "cli/batch.h"
#include "headless_benchmark_main.h"
#include "platform/code_page.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype mib = 1024 * 1024;
const QString Key = QStringLiteral("47rrKK26$$");

// Any code from 1 to 255, the same bytes on every run.
QByteArray cipherLikeBytes(qsizetype size) {
    QRandomGenerator random(static_cast<std::uint32_t>(size));
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(1, 256));
    return bytes;
}

void BM_ApplyCipherWithoutEvents(benchmark::State& state) {
    const QString text = platform::CodePage::active().decode(cipherLikeBytes(state.range(0)));
    cipher::CipherHooks hooks;
    hooks.processEvents = [] {};
    for (auto _ : state) {
        bool running = true;
        benchmark::DoNotOptimize(cipher::ApplyCipher(text, Key, running, hooks));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyCipherWithoutEvents)
    ->Arg(1 * mib)
    ->Arg(64 * mib)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ApplyCipherToCodes(benchmark::State& state) {
    const QByteArray codes = cipherLikeBytes(state.range(0));
    const QByteArray keyCodes = platform::CodePage::active().encode(Key);
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher::applyCipherToCodes(codes, keyCodes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyCipherToCodes)
    ->Arg(1 * mib)
    ->Arg(64 * mib)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One 64 MiB input in a folder of its own, for both the command line and the copy.
struct BigFile {
    QTemporaryDir folder;
    QString input = folder.filePath(QStringLiteral("input.txt"));
    QString output = folder.filePath(QStringLiteral("output.txt"));
    QString keyFile = folder.filePath(QStringLiteral("key"));

    BigFile() {
        QFile file(input);
        if (file.open(QIODevice::WriteOnly))
            file.write(cipherLikeBytes(64 * mib));
        QFile key(keyFile);
        if (key.open(QIODevice::WriteOnly))
            key.write(platform::CodePage::active().encode(Key) + '\n');
    }
};

BigFile& bigFile() {
    static BigFile file;
    return file;
}

void BM_CliPath64MiB(benchmark::State& state) {
    BigFile& file = bigFile();
    QBuffer in;
    QBuffer out;
    QBuffer errors;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    errors.open(QIODevice::WriteOnly);
    cli::Console console{in, out, errors, false, false, QStringLiteral("tainoslov")};
    const QStringList arguments = {QStringLiteral("encrypt"),
                                   QStringLiteral("--force"),
                                   QStringLiteral("--key-file"),
                                   file.keyFile,
                                   file.input,
                                   QStringLiteral("--output"),
                                   file.output};
    for (auto _ : state) {
        if (cli::run(arguments, console) != cli::exitDone)
            state.SkipWithError("the command line failed");
    }
    state.SetBytesProcessed(state.iterations() * 64 * mib);
}
BENCHMARK(BM_CliPath64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// What cp does: read it all, write it all to another file.
void BM_PlainCopy64MiB(benchmark::State& state) {
    BigFile& file = bigFile();
    for (auto _ : state) {
        QFile source(file.input);
        QFile target(file.output);
        if (!source.open(QIODevice::ReadOnly) ||
            !target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            target.write(source.readAll()) != 64 * mib) {
            state.SkipWithError("the copy failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * 64 * mib);
}
BENCHMARK(BM_PlainCopy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
