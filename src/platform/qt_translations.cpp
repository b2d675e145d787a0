/*
 * Looks up Qt's own catalogue for one language in Qt's translations folder and installs it for the
 * whole application.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

void installQtTranslations(QCoreApplication& application, const char* language) {
    // Owned by the application, since an installed translator must outlive this call.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QString::fromLatin1(language)), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

} // namespace platform
