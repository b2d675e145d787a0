// The system's beep, as a control gives it when it refuses input. Tests count
// the beeps instead.
#pragma once

namespace pane {

void beep();

// From now on beeps are counted, not sounded; reset sounds them again.
void interceptBeepsForTests();
int recordedBeepsForTests();
void resetBeepsForTests();

} // namespace pane
