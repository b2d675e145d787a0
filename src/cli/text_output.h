// Where a result goes: a regular file is put in place whole, once every byte is
// on the disk; anything else that is already there (a device, a FIFO, a socket,
// the standard output) is opened and written as it comes, never replaced.
#pragma once

#include "cli/console.h"
#include "platform/result.h"

#include <QString>
#include <memory>

namespace cli {

class TextOutput {
public:
    virtual ~TextOutput() = default;

    // Whether what is written reaches a reader at once, so that nothing can be
    // taken back: the text must be known good before its first byte.
    virtual bool streams() const = 0;
    virtual platform::Result<> write(const char* bytes, qint64 length) = 0;
    // A file is in place only after this; dropped unfinished, it never appears.
    virtual platform::Result<> finish() = 0;
};

struct OutputRules {
    // An existing regular file may be replaced, and a terminal written to.
    bool force = false;
};

// path "-" is console.output. Fails, with a reason for the user, before
// anything is written.
platform::Result<std::unique_ptr<TextOutput>> openOutput(const QString& path, Console& console,
                                                         const OutputRules& rules);

QString terminalReason(const QString& name);

} // namespace cli
