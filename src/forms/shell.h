// Hands a link to the desktop, which opens it with the user's program for its
// kind (a mail link with the mail program). Tests record the links instead.
#pragma once

#include <QList>
#include <QUrl>

namespace forms {

// False when no program of the desktop could take it.
bool openLink(const QUrl& link);

// From now on links are recorded, not opened, and taken as the argument says;
// reset opens them again.
void interceptLinksForTests(bool desktopTakesThem = true);
QList<QUrl> recordedLinksForTests();
void resetLinksForTests();

} // namespace forms
