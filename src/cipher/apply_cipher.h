// The key-walk cipher: one operation both encrypts and decrypts.
#pragma once

#include "cipher/generator_r.h"
#include "platform/code_page.h"
#include "platform/pending_events.h"

#include <QString>
#include <functional>

namespace cipher {

// What a run needs from its surroundings; tests hand in their own.
struct CipherHooks {
    // Runs before every character, so that the windows stay live during a run.
    std::function<void()> processEvents = platform::processPendingEvents;
    std::function<float(double)> generator = R;
    // The active code page when null.
    const platform::CodePage* codePage = nullptr;
};

// Combines the code of every character with the code of a key character by XOR;
// the key position walks back and forth over the key from a start that depends
// only on the lengths of text and key, so applying it twice with the same key
// restores every character whose code is not 0.
//
// key is read through the reference before every character: a key replaced
// during a run serves the characters that follow, at the same positions; where a
// shorter key has no character, the key as it stood at the start serves.
// Returns "" as soon as Running is found clear; an empty text or key clears
// Running and returns "".
QString ApplyCipher(QString text, const QString& key, bool& Running, const CipherHooks& hooks = {});

} // namespace cipher
