// Per-user data protection: seals bytes so that only the same user account can
// open them again, under a master key kept in $XDG_DATA_HOME/tainoslov/.
#pragma once

#include "platform/result.h"

#include <QByteArray>

namespace platform {

// context names what the block is for (a value's path and name): a block
// opens only under the context it was sealed for, so one copied to another
// value does not open there. An empty block when no master key can be had;
// the master key is made here when there is none yet.
QByteArray protect(const QByteArray& bytes, const QByteArray& context);

struct OpenedBlock {
    QByteArray bytes;
    // Sealed in the earlier format, which bound the user alone and no context:
    // still taken, and to be sealed again in the current one.
    bool outdated = false;
};

// Fails, with the cause in the user's words, for a block sealed under another
// master key, user or context, or changed in any byte, and when the master key
// cannot be read. Makes no master key and moves nothing.
Result<OpenedBlock> unprotect(const QByteArray& block, const QByteArray& context);

// Removes the master key files half written by copies of the program that died.
void removeDeadKeyTemporaries();

} // namespace platform
