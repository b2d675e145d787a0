/*
 * Opens links through the desktop or, while the shared recording is active, stores them and
 * returns the preset answer instead.
 */
#include "forms/shell.h"

#include <QDesktopServices>

namespace forms {

namespace {

struct LinkRecording {
    bool active = false;
    bool taken = true;
    QList<QUrl> links;
};

LinkRecording& linkRecording() {
    static LinkRecording recording;
    return recording;
}

} // namespace

bool openLink(const QUrl& link) {
    LinkRecording& recording = linkRecording();
    if (recording.active) {
        recording.links.append(link);
        return recording.taken;
    }
    return QDesktopServices::openUrl(link);
}

void interceptLinksForTests(bool desktopTakesThem) {
    linkRecording().active = true;
    linkRecording().taken = desktopTakesThem;
}

QList<QUrl> recordedLinksForTests() {
    return linkRecording().links;
}

void resetLinksForTests() {
    // Also drops the recorded links, so fetch them before the reset.
    linkRecording() = {};
}

} // namespace forms
