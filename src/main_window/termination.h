// A request from outside to end the program (SIGTERM, SIGHUP: a logout) ends it,
// as a second click of the close box would: a cipher run in progress is stopped,
// and then the window closes, storing its settings.
#pragma once

namespace main_window {

class Form1;

void endOnTerminationRequest(Form1& window);

} // namespace main_window
