// Reading a pane's text from a file and writing it to one, in the code page,
// through the system's file dialogs. The window shows the busy pointer while a
// file is read or written.
#pragma once

#include <QString>
#include <cstdint>

namespace forms {
class Form;
class TextPane;
} // namespace forms

namespace text_files {

// Whether a failure is told to the user: the command-line file at start-up
// fails silently.
enum class Failures { reported, silent };

// paneNumber 1 is the source pane, 2 the encrypted pane; it picks the proposed name.
// Asks first when the code page lacks some of the text's characters, and before
// replacing a file that only the added ".txt" ending names.
void SaveTextAs(forms::Form& window, forms::TextPane& pane, std::int16_t paneNumber);
// True on success. On failure the user is told why, the Tag stays as it was and
// a file being replaced stays whole.
bool WriteTextFile(forms::Form& window, forms::TextPane& pane, const QString& path);
void OpenTextFile(forms::Form& window, forms::TextPane& pane);
// True on success. On failure the user is told why (unless silent), and the pane
// and its Tag stay as they were; a file longer than a pane holds is refused.
bool ReadTextFile(forms::Form& window, forms::TextPane& pane, const QString& path,
                  Failures failures = Failures::reported);

} // namespace text_files
