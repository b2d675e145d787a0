// Reading a pane's text from a file and writing it to one, in the code page,
// through the system's file dialogs. The window shows the busy pointer while a
// file is read or written.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {
class Form;
class TextPane;
} // namespace platform

namespace text_files {

// Whether a failure is told to the user: the command-line file at start-up
// fails silently.
enum class Failures { Reported, Silent };

// paneNumber 1 is the source pane, 2 the encrypted pane; it picks the proposed name.
void SaveTextAs(platform::Form& window, platform::TextPane& pane, std::int16_t paneNumber);
bool WriteTextFile(platform::Form& window, platform::TextPane& pane, const QString& path);
void OpenTextFile(platform::Form& window, platform::TextPane& pane);
bool ReadTextFile(platform::Form& window, platform::TextPane& pane, const QString& path,
                  Failures failures = Failures::Reported);

} // namespace text_files
