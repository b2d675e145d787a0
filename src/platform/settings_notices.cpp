/*
 * Gathers notices in one list for the whole process, without repeats, until a take empties it; the
 * same text may then queue again.
 */
#include "platform/settings_notices.h"

#include <utility>

namespace platform {

namespace {

QStringList& pendingNotices() {
    static QStringList notices;
    return notices;
}

} // namespace

void noteForTheUser(const QString& notice) {
    if (!pendingNotices().contains(notice))
        pendingNotices().append(notice);
}

QStringList takeNoticesForTheUser() {
    return std::exchange(pendingNotices(), QStringList());
}

} // namespace platform
