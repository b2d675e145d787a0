// A thousand runs of the encrypt/decrypt command, each one left alone or broken
// into at a random character by Stop, a clear, a nested run or a close request,
// all through real clicks and keys. After every round each pane holds the whole
// result of a run or nothing, and the window is idle and loaded again.
#include "cipher/apply_cipher.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QRandomGenerator>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

using main_window::Command;
using main_window::decryptTip;
using main_window::encryptTip;
using test_support::OpenMainWindow;

namespace {

enum class Interruption {
    none,
    stop,
    clearAll,
    clearCurrent,
    nestedSameDirection,
    nestedOtherDirection,
    closeBox,
    exitButton,
    escKey,
};

struct NamedInterruption {
    Interruption interruption;
    const char* name;
};

constexpr std::array<NamedInterruption, 9> interruptions = {{
    {Interruption::none, "none"},
    {Interruption::stop, "stop"},
    {Interruption::clearAll, "clear all"},
    {Interruption::clearCurrent, "clear current"},
    {Interruption::nestedSameDirection, "nested run, same direction"},
    {Interruption::nestedOtherDirection, "nested run, other direction"},
    {Interruption::closeBox, "close box"},
    {Interruption::exitButton, "exit button"},
    {Interruption::escKey, "Esc"},
}};

// Short texts keep a thousand rounds quick; all of them are in the code page,
// so no question interrupts a run.
const std::array<QString, 6> sourceTexts = {
    QStringLiteral("a"),
    QStringLiteral("Тайна"),
    QStringLiteral("Hello, мир!\r\nвторая строка"),
    QStringLiteral("47rrKK26$$"),
    QStringLiteral("  пробелы\tи табуляция "),
    QStringLiteral("Съешь же ещё этих мягких булок, да выпей чаю. €№"),
};

const std::array<QString, 5> keys = {
    key_dialog::DefaultKey(),
    QStringLiteral(" "),
    QStringLiteral("ключ"),
    QStringLiteral("zz"),
    QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzАБВГДЕЖЗИЙКЛМН"),
};

// What a nested run in the other direction types into the emptied target pane.
const QString counterText = QStringLiteral("встречный");

QString cipherOf(const QString& text, const QString& key) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key, running, quiet);
}

// Inside a run every character starts one pass of event processing, so the
// action comes no later than the character after the given number of passes.
void afterEventPasses(QObject* context, int passes, const std::function<void()>& action) {
    QTimer::singleShot(0, context, [context, passes, action] {
        if (passes == 0)
            action();
        else
            afterEventPasses(context, passes - 1, action);
    });
}

struct Panes {
    QString source;
    QString target;
};

// What the run's own source and target panes hold once the command is over.
Panes expectedPanes(Interruption interruption, const QString& source, const QString& key) {
    switch (interruption) {
    case Interruption::none:
        return {source, cipherOf(source, key)};
    case Interruption::clearAll:
    case Interruption::clearCurrent:
        return {QString(), cipherOf(source, key)};
    case Interruption::nestedOtherDirection:
        return {cipherOf(counterText, key), QString()};
    default:
        return {source, QString()};
    }
}

class StressRounds {
public:
    StressRounds(OpenMainWindow& window, const test_support::TestHooks& hooks)
        : window_(window), hooks_(hooks) {}

    // Plays one round; returns what went wrong, or "" when nothing did.
    QString play(int round) {
        const bool decrypting = random_.bounded(2) == 1;
        pane::TextPane* source = decrypting ? window_->Text2 : window_->Text1;
        pane::TextPane* target = decrypting ? window_->Text1 : window_->Text2;
        window_.clickInto(source);
        if (source->text().isEmpty() || random_.bounded(3) == 0)
            source->setText(pick(sourceTexts));
        const std::size_t keyIndex = random_.bounded(quint32(keys.size()));
        key_dialog::CurrentKey = keys[keyIndex];

        const QString sourceText = source->text();
        const NamedInterruption& kind = pick(interruptions);
        const Interruption interruption = kind.interruption;
        bool interruptedDuringRun = interruption == Interruption::none;
        // Whatever has not fired by the end of the round dies with it.
        QObject roundContext;
        if (interruption != Interruption::none) {
            const int passes = int(random_.bounded(quint32(sourceText.size())));
            afterEventPasses(&roundContext, passes, [&, target] {
                interruptedDuringRun = window_->running();
                interrupt(interruption, *target);
            });
        }
        window_.click(Command::encryptOrDecrypt);

        const QString problem =
            interruptedDuringRun
                ? outcomeProblem(expectedPanes(interruption, sourceText, keys[keyIndex]), *source,
                                 *target)
                : QStringLiteral("the interruption did not come during the run");
        if (problem.isEmpty())
            return problem;
        return QStringLiteral("round %1 (%2, key %3, %4): %5")
            .arg(round)
            .arg(decrypting ? "decrypting" : "encrypting")
            .arg(keyIndex)
            .arg(kind.name, problem);
    }

private:
    template <typename Array> const typename Array::value_type& pick(const Array& values) {
        return values[random_.bounded(quint32(values.size()))];
    }

    void interrupt(Interruption interruption, pane::TextPane& target) {
        switch (interruption) {
        case Interruption::none:
            break;
        case Interruption::stop:
            window_.click(Command::stop);
            break;
        case Interruption::clearAll:
            window_.click(Command::clearAll);
            break;
        case Interruption::clearCurrent:
            window_.click(Command::clearCurrent);
            break;
        case Interruption::nestedSameDirection:
            window_.click(Command::encryptOrDecrypt);
            break;
        case Interruption::nestedOtherDirection:
            window_.clickInto(&target);
            test_support::typeText(&target, counterText);
            window_.click(Command::encryptOrDecrypt);
            break;
        case Interruption::closeBox:
            window_->close();
            break;
        case Interruption::exitButton:
            window_.click(Command::exit);
            break;
        case Interruption::escKey:
            QTest::keyClick(&*window_, Qt::Key_Escape);
            break;
        }
    }

    // Besides the panes' texts: after any round the window is loaded and idle,
    // and the run's target pane is current with the button turned the other way.
    QString outcomeProblem(const Panes& expected, const pane::TextPane& source,
                           const pane::TextPane& target) const {
        if (source.text() != expected.source)
            return QStringLiteral("the source pane holds «%1»").arg(source.text());
        if (target.text() != expected.target)
            return QStringLiteral("the target pane holds «%1»").arg(target.text());
        if (window_->running())
            return QStringLiteral("still running");
        if (window_->mousePointer() != forms::pointerDefault)
            return QStringLiteral("the busy pointer stayed");
        if (!window_->isLoaded() || hooks_.programEnds() != 0)
            return QStringLiteral("the window was unloaded");
        if (!target.hasFocus())
            return QStringLiteral("the target pane lacks the focus");
        const bool targetIsText1 = &target == window_->Text1;
        const QString tip = window_->commandButton(Command::encryptOrDecrypt)->toolTip();
        if (window_->currentPane() != (targetIsText1 ? 1 : 2) ||
            tip != (targetIsText1 ? encryptTip.toString() : decryptTip.toString())) {
            return QStringLiteral("pane %1 is current, the button says «%2»")
                .arg(window_->currentPane())
                .arg(tip);
        }
        return {};
    }

    OpenMainWindow& window_;
    const test_support::TestHooks& hooks_;
    QRandomGenerator random_{20240611};
};

} // namespace

class StressTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() {
        key_dialog::CurrentKey = key_dialog::DefaultKey();
        hooks_.emplace();
    }
    void cleanup() { hooks_.reset(); }

    void aThousandMixedRunsLeaveWholeResultsOrNothing() {
        OpenMainWindow window;
        QVERIFY(window.isActive());
        StressRounds rounds(window, *hooks_);
        for (int round = 1; round <= 1000; ++round) {
            const QString problem = rounds.play(round);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

TAINOSLOV_TEST_MAIN(StressTest)
#include "test_stress.moc"
