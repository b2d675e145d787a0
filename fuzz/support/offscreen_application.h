// The one application object that widgets need, without a display.
#pragma once

namespace fuzz {

// Call once, from LLVMFuzzerInitialize.
void startOffscreenApplication(const char* programName);

} // namespace fuzz
