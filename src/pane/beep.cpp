/*
 * Sounds the beep or, while interception is on, counts it in one static record shared by these
 * functions.
 */
#include "pane/beep.h"

#include <QApplication>

namespace pane {

namespace {

struct BeepRecording {
    bool active = false;
    int beeps = 0;
};

BeepRecording& beepRecording() {
    static BeepRecording recording;
    return recording;
}

} // namespace

void beep() {
    BeepRecording& recording = beepRecording();
    if (recording.active)
        ++recording.beeps;
    else
        QApplication::beep();
}

// Leaves the count alone, so a second call loses no beeps.
void interceptBeepsForTests() {
    beepRecording().active = true;
}

int recordedBeepsForTests() {
    return beepRecording().beeps;
}

void resetBeepsForTests() {
    beepRecording() = {};
}

} // namespace pane
