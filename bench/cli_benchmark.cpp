// The cipher without event processing over texts far longer than a pane, on
// characters as the window runs it and on codes as the command line does, and
// tainoslov-cli over a 512 MiB file, to a file and to a pipe, beside cp with
// sync and cat.
#include "cipher/apply_cipher.h"
#include "cipher/apply_cipher_to_codes.h"
#include "headless_benchmark_main.h"
#include "platform/code_page.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The installed program's whole path beside the tools a script would use
// instead, each a process of its own as a script starts it.
struct BigFile {
    static constexpr qint64 size = 512 * mib;
    QTemporaryDir folder;
    QByteArray input = path("input.txt");
    QByteArray output = path("output.txt");
    QByteArray keyFile = path("key");

    BigFile() {
        // A random mebibyte over and over: the cipher's speed does not depend on it.
        const QByteArray block = cipherLikeBytes(mib);
        QFile file(QString::fromUtf8(input));
        if (file.open(QIODevice::WriteOnly)) {
            for (qint64 written = 0; written < size; written += mib)
                file.write(block);
        }
        // Readable by its owner alone, so that the command line does not warn.
        QFile key(QString::fromUtf8(keyFile));
        if (key.open(QIODevice::WriteOnly)) {
            key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            key.write(platform::CodePage::active().encode(Key) + '\n');
        }
    }

    QByteArray path(const char* name) const { return QFile::encodeName(folder.filePath(name)); }
};

BigFile& bigFile() {
    static BigFile file;
    return file;
}

// Runs the program to its end; with readOutput its standard output is a pipe
// that is read and dropped. False when it failed.
bool runProcess(QList<QByteArray> words, bool readOutput = false) {
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int output[2] = {-1, -1};
    if (readOutput && ::pipe(output) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
    }
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (readOutput) {
        ::close(output[1]);
        std::vector<char> block(mib);
        while (::read(output[0], block.data(), block.size()) > 0) {
        }
        ::close(output[0]);
    }
    int status = 0;
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Times one run per iteration; a run into a file writes a new one each time, as
// a script's first run does.
void timeRuns(benchmark::State& state, bool intoAFile, const std::function<bool()>& run) {
    const BigFile& file = bigFile();
    bool allRan = true;
    for (auto _ : state) {
        if (intoAFile) {
            state.PauseTiming();
            ::unlink(file.output.constData());
            state.ResumeTiming();
        }
        allRan = run() && allRan;
    }
    if (!allRan)
        state.SkipWithError("a run failed");
    state.SetBytesProcessed(state.iterations() * BigFile::size);
}

// File to file, on the disk before the program ends.
void BM_CliFileToFileDurable512MiB(benchmark::State& state) {
    const BigFile& file = bigFile();
    timeRuns(state, true, [&] {
        return runProcess({TAINOSLOV_CLI, "encrypt", "--key-file", file.keyFile, file.input,
                           "--output", file.output});
    });
}
BENCHMARK(BM_CliFileToFileDurable512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyThenSync512MiB(benchmark::State& state) {
    const BigFile& file = bigFile();
    timeRuns(state, true, [&] {
        return runProcess({"cp", file.input, file.output}) && runProcess({"sync", file.output});
    });
}
BENCHMARK(BM_CopyThenSync512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliFileToPipe512MiB(benchmark::State& state) {
    const BigFile& file = bigFile();
    timeRuns(state, false, [&] {
        return runProcess({TAINOSLOV_CLI, "encrypt", "--key-file", file.keyFile, file.input}, true);
    });
}
BENCHMARK(BM_CliFileToPipe512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatToPipe512MiB(benchmark::State& state) {
    const BigFile& file = bigFile();
    timeRuns(state, false, [&] { return runProcess({"cat", file.input}, true); });
}
BENCHMARK(BM_CatToPipe512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
