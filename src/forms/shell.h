// Hands a link to the desktop, which opens it with the user's program for its
// kind (a mail link with the mail program). Tests record the links instead.
#pragma once

#include <QList>
#include <QUrl>

namespace forms {

// Whether the desktop could open it is not reported.
void openLink(const QUrl& link);

// From now on links are recorded, not opened.
void recordLinksForTests();
QList<QUrl> recordedLinks();
void clearRecordedLinks();

} // namespace forms
