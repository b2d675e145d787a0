// Two panes under random sets, selections, typing, input method commits, Enter,
// Backspace, Ctrl+Backspace, Delete, caret keys, copy, cut, paste from a pane or
// from another program, undo and redo, each against a model of what the user
// sees: a row of positions that each hold CR LF, a surrogate pair or one unit,
// grouped into the grapheme clusters that Delete and the caret keys step over.
// The model says what text() must be and where the caret stands.
#include "pane/exact_text.h"
#include "pane/text_pane.h"
#include "support/expect.h"
#include "support/input_reader.h"
#include "support/offscreen_application.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using fuzz::expect;
using pane::TextPane;

const QString surrogatePair = QStringLiteral("\U0001F600");

// What one position of the pane holds.
enum class Kind : std::uint8_t { unit, lineBreak, surrogatePair };

int unitsOf(Kind kind) {
    return kind == Kind::unit ? 1 : 2;
}

std::vector<Kind> kindsOf(const QString& text) {
    std::vector<Kind> kinds;
    for (qsizetype index = 0; index < text.size(); index += unitsOf(kinds.back())) {
        const bool hasNext = index + 1 < text.size();
        if (hasNext && text[index] == u'\r' && text[index + 1] == u'\n')
            kinds.push_back(Kind::lineBreak);
        else if (hasNext && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
            kinds.push_back(Kind::surrogatePair);
        else
            kinds.push_back(Kind::unit);
    }
    return kinds;
}

class PaneModel {
public:
    void setText(const QString& text) {
        text_ = text;
        kinds_ = kindsOf(text);
        anchor_ = position_ = 0;
    }
    const QString& text() const { return text_; }
    qsizetype length() const { return text_.size(); }
    int count() const { return int(kinds_.size()); }
    int anchor() const { return anchor_; }
    int position() const { return position_; }
    bool hasSelection() const { return anchor_ != position_; }

    int unitsBefore(int index) const {
        int units = 0;
        for (int at = 0; at < index; ++at)
            units += unitsOf(kinds_[at]);
        return units;
    }
    // The position that many units from the start, -1 inside one.
    int positionAtUnits(int units) const {
        int index = 0;
        for (int at = 0; at < units && index < count(); ++index)
            at += unitsOf(kinds_[std::size_t(index)]);
        return unitsBefore(index) == units ? index : -1;
    }

    void select(int anchor, int position) {
        anchor_ = anchor;
        position_ = position;
    }
    QString selectedText() const {
        const qsizetype start = unitsBefore(selectionStart());
        return text_.sliced(start, unitsBefore(selectionEnd()) - start);
    }

    // A lone CR and a lone LF that the edit brings together become one line break,
    // and a caret that would stand inside it stands before it.
    void replaceSelection(const QString& inserted) {
        const qsizetype unitStart = unitsBefore(selectionStart());
        text_.replace(unitStart, unitsBefore(selectionEnd()) - unitStart, inserted);
        kinds_ = kindsOf(text_);
        anchor_ = position_ = positionAtOrBefore(unitStart + inserted.size());
    }

    // Typing and pasting take as many whole positions as the length limit leaves room for.
    void insertWithinLimit(const QString& inserted) {
        const qsizetype room = TextPane::maxLength - length() + selectedText().size();
        qsizetype fitting = 0;
        for (const Kind kind : kindsOf(inserted)) {
            if (fitting + unitsOf(kind) > room)
                break;
            fitting += unitsOf(kind);
        }
        if (fitting > 0)
            replaceSelection(inserted.first(fitting));
    }

    void backspace() {
        if (!hasSelection() && position_ > 0)
            anchor_ = position_ - 1;
        replaceSelection({});
    }

    void deleteForward() {
        if (!hasSelection())
            anchor_ = nextCluster();
        replaceSelection({});
    }

    // Left or Right, with Shift or without.
    void moveCaret(bool forward, bool extend) {
        if (!extend && hasSelection())
            position_ = forward ? selectionEnd() : selectionStart();
        else
            position_ = forward ? nextCluster() : previousCluster();
        if (!extend)
            anchor_ = position_;
    }

private:
    // The positions where a cluster of the whole shown text starts, and its end.
    std::vector<int> clusterStarts() const {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                                   pane::exact_text::readable(text_));
        std::vector<int> starts;
        int units = 0;
        for (int index = 0; index <= count(); ++index) {
            finder.setPosition(units);
            if (finder.isAtBoundary())
                starts.push_back(index);
            if (index < count())
                units += unitsOf(kinds_[std::size_t(index)]);
        }
        return starts;
    }
    int nextCluster() const {
        const std::vector<int> starts = clusterStarts();
        const auto after = std::upper_bound(starts.begin(), starts.end(), position_);
        return after == starts.end() ? count() : *after;
    }
    int previousCluster() const {
        const std::vector<int> starts = clusterStarts();
        const auto before = std::lower_bound(starts.begin(), starts.end(), position_);
        return before == starts.begin() ? 0 : *std::prev(before);
    }

    int positionAtOrBefore(qsizetype units) const {
        int index = 0;
        for (qsizetype before = 0; index < count(); ++index) {
            before += unitsOf(kinds_[index]);
            if (before > units)
                break;
        }
        return index;
    }
    int selectionStart() const { return std::min(anchor_, position_); }
    int selectionEnd() const { return std::max(anchor_, position_); }

    QString text_;
    std::vector<Kind> kinds_;
    int anchor_ = 0;
    int position_ = 0;
};

// Units the document treats specially, their look-alike glyphs, and plain text.
// A combining accent and the zero-width joiner make clusters of several positions.
constexpr std::array<char16_t, 29> anyUnits = {
    u'a',   u'Z',   u' ',   u'я',   u'Ё',   u'\t',  u'\r',  u'\n',  0x0000, 0x0001,
    0x001F, 0x007F, 0x0080, 0x0085, 0x009F, 0x00A0, 0x2028, 0x2029, 0xFDD0, 0xFDD1,
    0xFFFC, 0xFFFD, 0x2400, 0x240A, 0x240D, 0x2421, 0xFEFF, 0x0301, 0x200D};
// What a key press can carry: look-alikes of the pane's own pictures included.
constexpr std::array<char16_t, 14> typedUnits = {u'a',   u'Z',   u' ',   u'я',   u'Ё',
                                                 0x00A0, 0xFFFD, 0x2400, 0x240A, 0x240D,
                                                 0x2421, 0xFEFF, 0x0301, 0x200D};
// What the widget's own insertPlainText() is given: units without a meaning of
// their own in the pane, since it bypasses the pane.
constexpr std::array<char16_t, 8> plainUnits = {u'a', u'Z',   u' ',   u'я',
                                                u'Ё', 0x00A0, 0xFEFF, 0x0301};

// One more choice than the table has: a surrogate pair.
template <std::size_t Count>
QString textFrom(fuzz::InputReader& input, const std::array<char16_t, Count>& units) {
    const QByteArray choices = input.countedBytes();
    QString text;
    for (const char choice : choices) {
        const std::size_t index = std::uint8_t(choice) % (Count + 1);
        if (index == Count)
            text.append(surrogatePair);
        else
            text.append(QChar(units[index]));
    }
    return text;
}

QString withCrLfLineEnds(const QString& text) {
    QString result;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != u'\r' && text[index] != u'\n') {
            result.append(text[index]);
            continue;
        }
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            ++index;
        result.append(u"\r\n");
    }
    return result;
}

// The units around the first difference, in hex, for the failure report.
void reportDifference(const QString& actual, const QString& expected) {
    qsizetype first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first])
        ++first;
    const auto around = [first](const QString& text) {
        QStringList codes;
        for (const QChar unit : text.mid(std::max<qsizetype>(first - 8, 0), 16))
            codes.append(QString::number(unit.unicode(), 16));
        return codes.join(u' ');
    };
    std::fprintf(
        stderr,
        "Texts differ from unit %lld on (lengths %lld, %lld):\n  Text(): %s\n  model:  %s\n",
        static_cast<long long>(first), static_cast<long long>(actual.size()),
        static_cast<long long>(expected.size()), qPrintable(around(actual)),
        qPrintable(around(expected)));
}

void press(TextPane& pane, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&pane, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&pane, &up);
}

constexpr qsizetype longText = 4096;

struct Subject {
    TextPane pane;
    PaneModel model;
    // Every state since the last setText, for undo and redo.
    std::vector<PaneModel> history{PaneModel()};

    void select(int anchor, int position) {
        model.select(anchor, position);
        pane.setSelection(model.unitsBefore(anchor), model.unitsBefore(position));
    }

    void setText(const QString& text) {
        pane.setText(text);
        model.setText(text);
        history.assign(1, model);
    }

    // Ctrl+Backspace deletes the selection, or a stretch that ends at the caret;
    // where the stretch starts is the pane's word rule, taken from where its caret
    // ends up, and the text must then be the model's with that stretch deleted.
    void deleteWordBefore() {
        if (!model.hasSelection()) {
            const int start = model.positionAtUnits(pane.cursorPosition());
            expect(start >= 0 && start <= model.position() &&
                       (start < model.position() || model.position() == 0),
                   "Ctrl+Backspace deletes a stretch before the caret");
            model.select(start, model.position());
        }
        model.replaceSelection({});
    }

    // Undo may take several edits back at once; it must land on an earlier state.
    void takeStateFromHistory() {
        const QString text = pane.text();
        const auto found =
            std::find_if(history.rbegin(), history.rend(),
                         [&](const PaneModel& state) { return state.text() == text; });
        expect(found != history.rend(), "undo and redo return to an earlier text");
        model = *found;
        select(model.count(), model.count());
    }

    // Reading a long text costs far more than the edit that changed it, so a long
    // text is compared once the input is done.
    void check(bool evenIfLong) const {
        expect(pane.textLength() == model.length(), "textLength() is the length of the text");
        expect(pane.cursorPosition() == model.unitsBefore(model.position()) &&
                   pane.anchorPosition() == model.unitsBefore(model.anchor()),
               "the cursor stands after what was typed, pasted or deleted");
        if (!evenIfLong && model.length() > longText)
            return;
        const QString text = pane.text();
        if (text != model.text())
            reportDifference(text, model.text());
        expect(text == model.text(), "Text() is the text the user made");
    }
};

enum class Operation {
    setText,
    setNearlyFull,
    select,
    type,
    commitFromInputMethod,
    insertPlainText,
    enter,
    backspace,
    deleteKey,
    deleteWordBefore,
    moveCaret,
    copy,
    cut,
    paste,
    putOtherProgramsText,
    undo,
    redo,
    otherPane,
    count
};

class Session {
public:
    explicit Session(fuzz::InputReader& input) : input_(input) {
        QGuiApplication::clipboard()->clear();
    }

    void run() {
        while (!input_.atEnd()) {
            Subject& subject = panes_[current_];
            perform(subject, Operation(input_.choice(std::size_t(Operation::count))));
            subject.check(false);
        }
        for (const Subject& subject : panes_)
            subject.check(true);
    }

private:
    void perform(Subject& subject, Operation operation) {
        switch (operation) {
        case Operation::setText:
            subject.setText(textFrom(input_, anyUnits));
            return;
        case Operation::setNearlyFull:
            setNearlyFull(subject);
            return;
        case Operation::select: {
            const int anchor = input_.word() % (subject.model.count() + 1);
            subject.select(anchor, input_.word() % (subject.model.count() + 1));
            return;
        }
        case Operation::type:
            typeKeys(subject, textFrom(input_, typedUnits));
            return;
        case Operation::commitFromInputMethod: {
            const QString text = textFrom(input_, typedUnits);
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(&subject.pane, &event);
            subject.model.insertWithinLimit(text);
            break;
        }
        case Operation::insertPlainText: {
            const QString text = textFrom(input_, plainUnits);
            subject.pane.insertPlainText(text);
            subject.model.replaceSelection(text);
            break;
        }
        case Operation::enter:
            press(subject.pane, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            subject.model.insertWithinLimit(QStringLiteral("\r\n"));
            break;
        case Operation::backspace:
            press(subject.pane, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            subject.model.backspace();
            break;
        case Operation::deleteKey:
            press(subject.pane, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
            subject.model.deleteForward();
            break;
        case Operation::deleteWordBefore:
            press(subject.pane, Qt::Key_Backspace, Qt::ControlModifier);
            subject.deleteWordBefore();
            break;
        case Operation::moveCaret: {
            const std::uint8_t how = input_.byte();
            const bool forward = how & 1;
            const bool extend = how & 2;
            press(subject.pane, forward ? Qt::Key_Right : Qt::Key_Left,
                  extend ? Qt::ShiftModifier : Qt::NoModifier);
            subject.model.moveCaret(forward, extend);
            return;
        }
        case Operation::copy:
        case Operation::cut:
            if (subject.model.hasSelection())
                pasted_ = subject.model.selectedText();
            press(subject.pane, operation == Operation::copy ? Qt::Key_C : Qt::Key_X,
                  Qt::ControlModifier);
            if (operation == Operation::cut)
                subject.model.replaceSelection({});
            break;
        case Operation::paste:
            press(subject.pane, Qt::Key_V, Qt::ControlModifier);
            subject.model.insertWithinLimit(pasted_);
            break;
        case Operation::putOtherProgramsText: {
            const QString text = textFrom(input_, anyUnits);
            auto* data = new QMimeData;
            data->setText(text);
            QGuiApplication::clipboard()->setMimeData(data);
            pasted_ = withCrLfLineEnds(text);
            return;
        }
        case Operation::undo:
        case Operation::redo:
            press(subject.pane, Qt::Key_Z,
                  operation == Operation::undo ? Qt::ControlModifier
                                               : Qt::ControlModifier | Qt::ShiftModifier);
            subject.takeStateFromHistory();
            return;
        case Operation::otherPane:
            current_ = 1 - current_;
            return;
        case Operation::count:
            return;
        }
        remember(subject);
    }

    // One key press per position.
    void typeKeys(Subject& subject, const QString& text) {
        qsizetype index = 0;
        for (const Kind kind : kindsOf(text)) {
            const QString position = text.sliced(index, unitsOf(kind));
            index += unitsOf(kind);
            press(subject.pane, Qt::Key_unknown, Qt::NoModifier, position);
            subject.model.insertWithinLimit(position);
            remember(subject);
        }
    }

    // Near the length limit, in short lines: one long line would take most of the time
    // to lay out again after every edit. Filling is still slow; once per input is enough.
    void setNearlyFull(Subject& subject) {
        if (filled_)
            return;
        filled_ = true;
        const qsizetype length = TextPane::maxLength - input_.byte() % 8;
        const QString line = QString(62, u'a') + QStringLiteral("\r\n");
        subject.setText(line.repeated(length / line.size()) + QString(length % line.size(), u'a'));
    }

    static void remember(Subject& subject) { subject.history.push_back(subject.model); }

    fuzz::InputReader& input_;
    std::array<Subject, 2> panes_;
    int current_ = 0;
    // What a paste into a pane takes from the clipboard.
    QString pasted_;
    bool filled_ = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    fuzz::startOffscreenApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    Session(input).run();
    return 0;
}
