// The cipher command in the strong mode: OpenPGP messages in the encrypted
// pane, made and opened off the window's thread while the window stays live.
#include "cipher/openpgp_message.h"
#include "forms/message_boxes.h"
#include "forms/text_pane_control.h"
#include "key_dialog/current_key.h"
#include "key_dialog/openpgp_choice.h"
#include "main_window/form1.h"
#include "platform/code_page.h"
#include "platform/off_thread_work.h"

#include <QStringDecoder>

namespace main_window {

namespace {

using Message = platform::Result<QByteArray>;
using Opened = platform::Result<platform::WipedBuffer>;

// The key's text as gpg users type it.
platform::SecretBytes passwordOf(const QString& key) {
    QByteArray utf8 = key.toUtf8();
    platform::SecretBytes password = platform::SecretBytes::copyOf(utf8);
    platform::wipe(utf8);
    return password;
}

// UTF-8 when the bytes are valid UTF-8, else the code page's text; the pane's
// lines end in CR LF.
QString paneTextOf(const platform::WipedBuffer& bytes) {
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (utf8.hasError())
        text = platform::CodePage::active().decode(view.toByteArray());
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            lines += u'\r';
        lines += text[i];
    }
    return lines;
}

} // namespace

// An encryption when the key dialog's box is ticked, a decryption whenever the
// encrypted pane holds a message, whatever the box says.
bool Form1::cipherIsOpenPgp(const pane::TextPane& source) const {
    return &source == Text1 ? key_dialog::OpenPgpInForce : cipher::isArmouredOpenPgp(source.text());
}

void Form1::runOpenPgp(pane::TextPane& source, pane::TextPane& target) {
    const bool encrypting = &source == Text1;
    if (encrypting && refusesTheDefaultKeyForOpenPgp()) {
        source.setFocus();
        return;
    }
    setMousePointer(forms::pointerArrowHourglass);
    Running = true;
    const std::optional<QString> result =
        encrypting ? encryptOpenPgp(source.text()) : decryptOpenPgp(source.text());
    if (result)
        target.setText(*result);
    Running = false;
    setMousePointer(forms::pointerDefault);
    pane::TextPane& next = result ? target : source;
    if (next.isVisible())
        next.setFocus();
}

bool Form1::refusesTheDefaultKeyForOpenPgp() {
    if (key_dialog::CurrentKey != key_dialog::DefaultKey())
        return false;
    forms::MessageBoxes::warn(
        this, QStringLiteral("Ключ по умолчанию записан в самой программе, и прочесть его может "
                             "каждый: сообщение OpenPGP с ним ничего бы не защитило.\nЗадайте "
                             "свой ключ кнопкой «Ключ» и зашифруйте снова."));
    return true;
}

// The target pane keeps its text until a message that fits has been made: a
// refused text loses nothing.
std::optional<QString> Form1::encryptOpenPgp(const QString& text) {
    const QByteArray literal = text.toUtf8();
    const platform::SecretBytes password = passwordOf(key_dialog::CurrentKey);
    const Message message = platform::doOffThisThread(
        [&] { return cipher::encryptOpenPgp(literal, password, cipher::OpenPgpArmour::armoured); });
    if (!Running)
        return QString();
    if (!message) {
        forms::MessageBoxes::warn(this, message.failure().reason);
        return std::nullopt;
    }
    if (message->size() > pane::TextPane::maxLength) {
        forms::MessageBoxes::warn(
            this,
            QStringLiteral("Сообщение OpenPGP вышло бы длиной %1 знаков, а нижнее поле "
                           "вмещает %2. Ничего не зашифровано: сократите текст (в одно "
                           "сообщение помещается около 23 000 русских букв).")
                .arg(QString::number(message->size()), QString::number(pane::TextPane::maxLength)));
        return std::nullopt;
    }
    return QString::fromLatin1(*message);
}

// Text of a message that failed its check never reaches a pane; the target
// keeps what it had.
std::optional<QString> Form1::decryptOpenPgp(const QString& armour) {
    const QByteArray message = armour.toUtf8();
    const platform::SecretBytes password = passwordOf(key_dialog::CurrentKey);
    const Opened opened =
        platform::doOffThisThread([&] { return cipher::decryptOpenPgp(message, password); });
    if (!Running)
        return QString();
    if (!opened) {
        forms::MessageBoxes::warn(this, opened.failure().reason);
        return std::nullopt;
    }
    QString text = paneTextOf(*opened);
    if (text.size() > pane::TextPane::maxLength) {
        forms::MessageBoxes::warn(
            this,
            QStringLiteral("Расшифрованный текст длиной %1 знаков не поместится в верхнее "
                           "поле: оно вмещает %2. Текст не вставлен.")
                .arg(QString::number(text.size()), QString::number(pane::TextPane::maxLength)));
        text.fill(u'\0');
        return std::nullopt;
    }
    return text;
}

} // namespace main_window
