// Reading a pane's text from a file and writing it to one, through the system's
// file dialogs: in the code page, or in UTF-8 for a file of the source pane
// that other programs wrote so. The window shows the busy pointer while a file
// is read or written.
#pragma once

#include <QString>
#include <cstdint>

namespace forms {
class Form;
} // namespace forms

namespace pane {
class TextPane;
} // namespace pane

namespace text_files {

// Whether a failure is told to the user: the command-line file at start-up
// fails silently.
enum class Failures { reported, silent };

// paneNumber 1 is the source pane, 2 the encrypted pane; it picks the proposed
// name, and for reading whether a file may be UTF-8.
// Saves in the pane's encoding. Asks first when the code page lacks some of a
// text's characters, offering UTF-8, and before replacing a file that only the
// added ".txt" ending names.
void SaveTextAs(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber);
// In the pane's encoding. True on success. On failure the user is told why, the
// Tag stays as it was and a file being replaced stays whole, unless its folder
// allowed no copy beside it and it was written in place.
bool WriteTextFile(forms::Form& window, pane::TextPane& pane, const QString& path);
void OpenTextFile(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber);
// True on success. On failure the user is told why (unless silent), and the pane
// and its Tag stay as they were; a file longer than a pane holds, and anything
// that is not a regular file, is refused.
bool ReadTextFile(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber,
                  const QString& path, Failures failures = Failures::reported);

} // namespace text_files
