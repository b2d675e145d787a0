/*
 * Works out what a text would lose in a file or through the cipher and asks the user whether to go
 * on. codePageLosses and nulLosses each give a paragraph or an empty string, and lossesQuestion
 * joins those that apply and adds the closing question. An empty question means nothing is lost,
 * and both public functions then answer without showing a box.
 */
#include "text_files/loss_question.h"

#include "forms/form.h"
#include "forms/message_boxes.h"
#include "platform/code_page.h"

#include <QStringList>

namespace text_files {

namespace {

// Each unit the code page lacks becomes one '?', so a surrogate pair leaves two.
QString codePageLosses(const QString& text, Passage passage) {
    const platform::CodePage& codePage = platform::CodePage::active();
    const platform::CodePage::Losses losses = codePage.lossesIn(text);
    if (losses.units == 0)
        return {};
    const QString found =
        QStringLiteral("В тексте есть знаки, которых нет в кодовой странице %1 (первый из них — "
                       "«%2»).\n")
            .arg(codePage.name(), losses.first);
    const QString fate =
        passage == Passage::file
            ? QStringLiteral("В файле они станут знаками «?», всего знаков «?»: %1.")
            : QStringLiteral("Шифр заменит их знаками «?», всего знаков «?»: %1; при "
                             "дешифровании они не восстановятся.");
    // The count goes into fate before the two are joined, so a lost character quoted in found is
    // not searched for markers.
    return found + fate.arg(losses.units);
}

// Code 0 XOR a key character is that key character: the cipher writes the key in
// its place, and decrypting gives the key character back, not code 0.
QString nulLosses(const QString& text, Passage passage) {
    const qsizetype nuls = text.count(QChar(u'\0'));
    // Saving to a file keeps code 0, so only the cipher has a loss to report here.
    if (passage == Passage::file || nuls == 0)
        return {};
    return QStringLiteral("В тексте есть знаки с кодом 0: %1.\nШифр заменит их знаками ключа, и "
                          "при дешифровании они не восстановятся.")
        .arg(nuls);
}

// Empty when the text loses nothing on that passage.
QString lossesQuestion(const QString& text, Passage passage) {
    QStringList paragraphs;
    // The order here is the order on screen. A text with one code 0 and one character outside the
    // code page, bound for the cipher, gives three paragraphs: the code page loss, the code 0 loss
    // and the closing question.
    for (const QString& loss : {codePageLosses(text, passage), nulLosses(text, passage)}) {
        if (!loss.isEmpty())
            paragraphs.append(loss);
    }
    if (paragraphs.isEmpty())
        return {};
    paragraphs.append(passage == Passage::file
                          ? QStringLiteral("Сохранить всё равно? В UTF-8 сохранятся все знаки.")
                          : QStringLiteral("Продолжить?"));
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

bool agreesToLoseCharacters(forms::Form& window, const QString& text, Passage passage) {
    const QString question = lossesQuestion(text, passage);
    // The box appears only when there is a question; an empty one short-circuits to true.
    return question.isEmpty() || forms::MessageBoxes::askYesNo(&window, question);
}

std::optional<platform::FileEncoding> encodingToSaveIn(forms::Form& window, const QString& text) {
    const QString question = lossesQuestion(text, Passage::file);
    if (question.isEmpty())
        return platform::FileEncoding::codePage;
    switch (forms::MessageBoxes::askYesAlternativeNo(&window, question,
                                                     QStringLiteral("Сохранить в UTF-8"))) {
    case forms::MessageBoxes::Answer::yes:
        return platform::FileEncoding::codePage;
    case forms::MessageBoxes::Answer::alternative:
        return platform::FileEncoding::utf8;
    case forms::MessageBoxes::Answer::no:
        // Falls to the nullopt below, which callers must take as saving nothing, not as a default
        // encoding.
        break;
    }
    return std::nullopt;
}

} // namespace text_files
