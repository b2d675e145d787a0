// Per-user data protection: seals bytes so that only the same user account can
// open them again, under a master key kept in $XDG_DATA_HOME/tainoslov/.
#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// An empty block when no master key can be had.
QByteArray protect(const QByteArray& bytes);
// nullopt for a block sealed under another master key or user, or changed in any byte.
std::optional<QByteArray> unprotect(const QByteArray& block);

} // namespace platform
