// The question asked before a text loses characters for good: in a file, the
// characters the code page lacks; through the cipher, those and code 0 as well.
#pragma once

#include <QString>

namespace forms {
class Form;
} // namespace forms

namespace text_files {

enum class Passage { file, cipher };

// True when the text loses nothing on that passage, or the user answers Да.
bool agreesToLoseCharacters(forms::Form& window, const QString& text, Passage passage);

} // namespace text_files
