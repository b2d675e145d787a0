// OpenPGP messages of a full pane, made and opened in process, beside gpg doing
// the same with the same parameters in the same run (its process start and
// agent included, as a user meets it).
#include "cipher/openpgp_message.h"
#include "gpg_runner.h"
#include "headless_benchmark_main.h"

#include <benchmark/benchmark.h>

namespace {

using test_support::GpgRunner;

// Encoded once as UTF-8, so the in-process cipher and gpg are given the same password bytes.
const QByteArray password = QStringLiteral("длинный ключ из нескольких слов").toUtf8();

// The most Cyrillic text whose armoured message still fits the lower pane.
QByteArray fullPaneLiteral() {
    // Each letter takes two bytes in UTF-8, so this is 47,000 bytes; base64 turns them into about
    // 62,700 characters, and packet headers, armour lines and line ends come on top.
    return QString(23500, QChar(u'ж')).toUtf8();
}

// Encrypts afresh on every call, so the benchmarks call it outside their timed loops.
QByteArray ourMessage() {
    return *cipher::encryptOpenPgp(fullPaneLiteral(), platform::SecretBytes::copyOf(password),
                                   cipher::OpenPgpArmour::armoured);
}

// The iteration count comes from the cipher's own constant, so a change there reaches gpg too.
// Compression is off because one letter repeated 23,500 times would shrink to almost nothing,
// leaving gpg far less to encrypt.
const QStringList gpgParameters = {QStringLiteral("--armor"),
                                   QStringLiteral("--cipher-algo"),
                                   QStringLiteral("AES256"),
                                   QStringLiteral("--compress-algo"),
                                   QStringLiteral("none"),
                                   QStringLiteral("--s2k-mode"),
                                   QStringLiteral("3"),
                                   QStringLiteral("--s2k-digest-algo"),
                                   QStringLiteral("SHA256"),
                                   QStringLiteral("--s2k-count"),
                                   QString::number(cipher::openPgpS2kIterations),
                                   QStringLiteral("--no-symkey-cache")};

void BM_OpenPgpEncryptFullPane(benchmark::State& state) {
    const QByteArray literal = fullPaneLiteral();
    const platform::SecretBytes key = platform::SecretBytes::copyOf(password);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cipher::encryptOpenPgp(literal, key, cipher::OpenPgpArmour::armoured));
    }
    // The loop drops its results, so one more message is made after the timing to report the
    // armoured size in bytes.
    state.counters["message"] = double(ourMessage().size());
}
BENCHMARK(BM_OpenPgpEncryptFullPane)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPgpDecryptFullPane(benchmark::State& state) {
    const QByteArray message = ourMessage();
    const platform::SecretBytes key = platform::SecretBytes::copyOf(password);
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher::decryptOpenPgp(message, key));
}
BENCHMARK(BM_OpenPgpDecryptFullPane)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpgEncryptFullPane(benchmark::State& state) {
    // One home serves all iterations and is made before the loop, which keeps its setup out of the
    // figure.
    const GpgRunner::Home home;
    const QByteArray literal = fullPaneLiteral();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpgRunner::runIn(
            home.folder, QStringList{QStringLiteral("--symmetric")} + gpgParameters, literal,
            password));
    }
}
// Wall-clock time, because gpg works in a process of its own, whose processor time this process's
// figure would leave out.
BENCHMARK(BM_GpgEncryptFullPane)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpgDecryptFullPane(benchmark::State& state) {
    const GpgRunner::Home home;
    const QByteArray message = ourMessage();
    for (auto _ : state) {
        // Cipher, digest and iteration count are read from the message itself. The cache stays off
        // because the same message is opened each time, and a remembered password would shorten
        // later runs.
        benchmark::DoNotOptimize(GpgRunner::runIn(
            home.folder, {QStringLiteral("--decrypt"), QStringLiteral("--no-symkey-cache")},
            message, password));
    }
}
BENCHMARK(BM_GpgDecryptFullPane)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
