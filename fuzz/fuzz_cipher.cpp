// The cipher undoes itself: a second run with the same key gives every
// character's code back, never changes the length and never makes a code 0
// where the text had none; a key replaced or a stop during the run included.
// The code run gives the bytes of the character run for the same text and key.
#include "cipher/apply_cipher.h"
#include "cipher/apply_cipher_to_codes.h"
#include "platform/code_page.h"
#include "support/expect.h"
#include "support/input_reader.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

using fuzz::expect;

constexpr qsizetype longTextRepeats = 5;

// What the windows do between two characters of a run.
struct RunEvents {
    // Positions count from 0, so -1 matches none of them: a default RunEvents neither replaces the
    // key nor stops the run.
    qsizetype replaceKeyAt = -1;
    QString replacementKey;
    qsizetype stopAt = -1;
};

struct RunResult {
    QString text;
    bool running;
};

// The hook writes to the same key and running that are handed to ApplyCipher; that is how a
// replacement or a stop reaches a run already under way.
RunResult runCipher(const QString& text, const QString& startKey, const RunEvents& events) {
    QString key = startKey;
    bool running = true;
    qsizetype character = 0;
    cipher::CipherHooks hooks;
    hooks.processEvents = [&] {
        // Both tests come before the increment, so the first call sees 0 and the call numbered n
        // acts on events set for n. With both events at one position the key is replaced first,
        // then the run is stopped.
        if (character == events.replaceKeyAt)
            key = events.replacementKey;
        if (character == events.stopAt)
            running = false;
        ++character;
    };
    QString result = cipher::ApplyCipher(text, key, running, hooks);
    return {result, running};
}

QString textFrom(const QByteArray& bytes, bool wide) {
    return wide ? fuzz::InputReader::units(bytes) : platform::CodePage::active().decode(bytes);
}

// Judged by the code in the active code page, not by the unit, since codes are what checkOneRun
// looks at in the output.
bool holdsCodeZero(const QString& text) {
    const platform::CodePage& codePage = platform::CodePage::active();
    for (const QChar unit : text) {
        if (codePage.byteOf(unit.unicode()) == 0)
            return true;
    }
    return false;
}

void checkOneRun(const QString& text, const QString& key, const RunEvents& events,
                 const RunResult& run) {
    const platform::CodePage& codePage = platform::CodePage::active();
    if (text.isEmpty() || key.isEmpty()) {
        expect(run.text.isEmpty() && !run.running, "an empty text or key gives \"\", not running");
        return;
    }
    expect(run.running, "a run that is not stopped leaves Running set");
    expect(run.text.size() == text.size(), "the length never changes");
    // The replacement counts even when its position lies past the end of the text and it is never
    // used; that only makes the check below more lenient.
    const bool keysHoldCodeZero =
        holdsCodeZero(key) || (events.replaceKeyAt >= 0 && holdsCodeZero(events.replacementKey));
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (codePage.byteOf(run.text[index].unicode()) != 0)
            continue;
        expect(codePage.byteOf(text[index].unicode()) == 0,
               "the output holds code 0 only where the text does");
        expect(keysHoldCodeZero, "without code 0 in the key the output never holds code 0");
    }
}

void checkRestored(const QString& text, const QString& restored) {
    const platform::CodePage& codePage = platform::CodePage::active();
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar original = text[index];
        const std::uint8_t code = codePage.byteOf(original.unicode());
        if (code == 0)
            continue;
        // Codes are compared first because a unit that the code page lacks has no byte of its own
        // to come back from; the character itself is demanded only where the code page covers it.
        expect(codePage.byteOf(restored[index].unicode()) == code,
               "twice with the same key gives every code but 0 back");
        if (codePage.covers(original.unicode())) {
            expect(restored[index] == original,
                   "twice with the same key gives every character of the code page back");
        }
    }
}

void checkCodeRun(const QString& text, const QString& key) {
    const platform::CodePage& codePage = platform::CodePage::active();
    // Empty events keep this run free of replacements and stops, neither of which
    // applyCipherToCodes is given.
    const QByteArray characterRun = codePage.encode(runCipher(text, key, {}).text);
    expect(cipher::applyCipherToCodes(codePage.encode(text), codePage.encode(key)) == characterRun,
           "the code run gives the bytes of the character run");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    // One bit for each choice: 1 and 2 read the key and the text as raw units, 4 adds a
    // replacement key, 8 reads that one as raw units, 16 adds a stop and 32 lengthens the text for
    // the code run. So 21 (16 + 4 + 1) means a raw key, a decoded replacement and a stop. The
    // reads below must keep their order, or saved inputs change their meaning.
    const std::uint8_t modes = input.byte();
    const QString key = textFrom(input.countedBytes(), modes & 1);
    RunEvents events;
    if (modes & 4) {
        events.replaceKeyAt = input.word();
        events.replacementKey = textFrom(input.countedBytes(), modes & 8);
    }
    if (modes & 16)
        events.stopAt = input.word();
    const QString text = textFrom(input.rest(), modes & 2);
    // Texts longer than libFuzzer's inputs, for the code run's long stretches.
    checkCodeRun((modes & 32) ? text.repeated(longTextRepeats) : text, key);

    const RunResult once = runCipher(text, key, events);
    // A stop counts only at a position the run reaches: with three characters, 2 stops it and 3
    // does not. An empty key is left to checkOneRun, which expects the same empty result.
    if (events.stopAt >= 0 && events.stopAt < text.size() && !key.isEmpty()) {
        expect(once.text.isEmpty() && !once.running, "a stopped run gives \"\"");
        return 0;
    }
    checkOneRun(text, key, events, once);
    // An empty key gives an empty result for a text that is not empty, and checkRestored would
    // then index past the end of the restored text.
    if (once.text.isEmpty())
        return 0;
    // The same events are passed again, so the key changes at the same position and each stretch
    // is undone with the key it was made with.
    const RunResult twice = runCipher(once.text, key, events);
    checkOneRun(once.text, key, events, twice);
    checkRestored(text, twice.text);
    return 0;
}
