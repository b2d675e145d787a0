#include "forms/shell.h"

#include <QDesktopServices>

namespace forms {

namespace {

struct LinkRecording {
    bool active = false;
    QList<QUrl> links;
};

LinkRecording& linkRecording() {
    static LinkRecording recording;
    return recording;
}

} // namespace

void openLink(const QUrl& link) {
    LinkRecording& recording = linkRecording();
    if (recording.active) {
        recording.links.append(link);
        return;
    }
    QDesktopServices::openUrl(link);
}

void recordLinksForTests() {
    linkRecording().active = true;
}

QList<QUrl> recordedLinks() {
    return linkRecording().links;
}

void clearRecordedLinks() {
    linkRecording().links.clear();
}

} // namespace forms
