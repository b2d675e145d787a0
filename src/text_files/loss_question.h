// The question asked before a text loses characters for good: in a file, the
// characters the code page lacks; through the cipher, those and code 0 as well.
#pragma once

#include "platform/file_text.h"

#include <QString>
#include <optional>

namespace forms {
class Form;
} // namespace forms

namespace text_files {

enum class Passage { file, cipher };

// True when the text loses nothing on that passage, or the user answers Да. A
// save asks through encodingToSaveIn, which offers UTF-8 as well.
bool agreesToLoseCharacters(forms::Form& window, const QString& text, Passage passage);
// The code page when it holds every character of the text. Otherwise the user
// chooses: Да keeps the code page, the third choice saves in UTF-8, Нет saves
// nothing (nullopt).
std::optional<platform::FileEncoding> encodingToSaveIn(forms::Form& window, const QString& text);

} // namespace text_files
