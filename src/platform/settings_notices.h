// What the hive and the data protection did or found on their own that the
// user must hear of: a file moved aside, a master key others could read. The
// window shows them once at start-up; the log has them too.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

void noteForTheUser(const QString& notice);
// The notices since the last call, each once.
QStringList takeNoticesForTheUser();

} // namespace platform
