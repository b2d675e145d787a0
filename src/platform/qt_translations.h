// Qt's own dialogs and buttons in the program's language.
#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's translations for the language when they are installed; without
// them Qt keeps its own English.
void installQtTranslations(QCoreApplication& application, const char* language);

} // namespace platform
