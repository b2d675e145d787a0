/*
 * Builds the main window and connects its controls to their handlers. The constructor creates the
 * controls before it makes connections and shortcuts, because both of those reach through the
 * pointers that the first step fills. The toolbar table supplies the buttons as well as their
 * keys, and a click or a key press ends in Command1_Click with a command index. Places and sizes
 * are design values in twips, turned into pixels for the widget's resolution.
 */
#include "main_window/form1.h"

#include "build_settings.h"
#include "forms/picture_button.h"
#include "forms/separator_line.h"
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "forms/text_pane_control.h"
#include "forms/themed_icon.h"
#include "main_window/window_texts.h"

#include <QShortcut>

// Resources of a static library must be registered from outside any namespace.
static void registerMainWindowResources() {
    Q_INIT_RESOURCE(main_window);
}

namespace main_window {

namespace {

// In twips, like the other design values; each entry places one dark and one light line.
constexpr float separatorX[separatorCount] = {840, 1740, 2640, 3180, 3720};

constexpr float buttonTop = 60;
constexpr float buttonSize = 315;
constexpr float designWidth = 8130;
constexpr float designHeight = 7320;

} // namespace

Form1::Form1(QString commandLine) : commandLine_(std::move(commandLine)) {
    // Has to come before the icon below, whose fallback picture is read from a resource path.
    registerMainWindowResources();
    setWindowTitle(QString::fromUtf8(build_settings::applicationTitle));
    setWindowIcon(
        forms::themedIcon(QStringLiteral("tainoslov"), QStringLiteral(":/icons/tainoslov.svg")));
    // The design size, without a layout pass: the first pass comes with the
    // start-up size and starts from the design places.
    const float perPixel = forms::twipsPerPixel(*this);
    // At 15 twips per pixel this is 542 by 488 pixels.
    resize(forms::twipsToPixels(designWidth, perPixel),
           forms::twipsToPixels(designHeight, perPixel));
    setMinimumOuterSize(MinWindowWidth, MinWindowHeight);
    createControls();
    connectHandlers();
    createShortcuts();
}

// The controls are created with the window as their parent, so Qt deletes them; the pointers kept
// here own nothing.
Form1::~Form1() = default;

void Form1::createControls() {
    // Created first so that the panes lie above it: the bar shows, and takes
    // the mouse, only in the gap between them.
    Image1 = new forms::SplitterBar(this);
    // The bar spans 2700 to 2835. The upper pane ends at 420 + 2295 = 2715 and the lower one
    // starts at 2820, so 105 twips of it show between them.
    Image1->moveTwips(0, 2700, 7455, 135);
    createToolbar();
    createPanes();
    LabelStatus = new forms::StatusLabel(this);
    LabelStatus->moveTwips(120, 5280, 6795, 255);
    LabelStatus->setText(readyHint.toString());

    // Needs the toolbar, since the button pointer is null until createToolbar has run.
    setCancelButton(commandButton(Command::exit));
    QWidget::setTabOrder(Text1, Text2);
    QWidget* previous = Text2;
    for (const Command command :
         {Command::encryptOrDecrypt, Command::clearAll, Command::exit, Command::key, Command::about,
          Command::clearCurrent, Command::save, Command::open, Command::stop}) {
        // Each call links just one pair, so previous must move along for the chain to run from the
        // panes through the buttons in this order.
        QWidget::setTabOrder(previous, commandButton(command));
        previous = commandButton(command);
    }
}

void Form1::createToolbar() {
    for (const ToolbarButton& design : toolbar) {
        auto* button =
            new forms::PictureButton(forms::themedIcon(QString::fromLatin1(design.themeIcon),
                                                       QString::fromLatin1(design.ownIcon)),
                                     this);
        button->moveTwips(design.left, buttonTop, buttonSize, buttonSize);
        button->setToolTip(design.toolTip.toString());
        // Filed by command, not by position in the table, so the table can be reordered by place
        // on the toolbar without changing which button commandButton finds.
        Command1[indexOf(design.command)] = button;
    }
    for (int k = 0; k < separatorCount; ++k) {
        Line1[std::size_t(k)] = new forms::SeparatorLine(this, {separatorX[k], 60},
                                                         {separatorX[k], 360}, 2, QPalette::Dark);
    }
    // A second loop, so that every light line is created after the dark ones and lies above the
    // dark line at the same place.
    for (int k = 0; k < separatorCount; ++k) {
        Line2[std::size_t(k)] = new forms::SeparatorLine(this, {separatorX[k], 60},
                                                         {separatorX[k], 360}, 1, QPalette::Light);
    }
}

void Form1::createPanes() {
    Text1 = new forms::TextPaneControl(this);
    Text1->moveTwips(60, PaneTop, 6855, 2295);
    Text1->setAccessibleName(sourcePaneName.toString());
    Text2 = new forms::TextPaneControl(this);
    Text2->moveTwips(60, 2820, 6855, 2355);
    Text2->setAccessibleName(encryptedPaneName.toString());
}

// A key runs exactly its button's click, in the middle of a cipher run too; a
// screen reader finds the key in the button's description.
void Form1::createShortcuts() {
    for (const ToolbarButton& design : toolbar) {
        const QKeySequence keys(QString::fromLatin1(design.keys));
        auto* shortcut = new QShortcut(keys, this);
        // The index is captured by value because the lambda outlives the loop.
        connect(shortcut, &QShortcut::activated, this,
                [this, index = std::int16_t(design.command)] { Command1_Click(index); });
        commandButton(design.command)
            ->setAccessibleDescription(QStringLiteral("Клавиши: ") +
                                       keys.toString(QKeySequence::NativeText));
    }
}

void Form1::connectHandlers() {
    for (std::size_t index = 0; index < Command1.size(); ++index) {
        // The signals carry no index, so each lambda keeps its own copy to tell the shared
        // handlers which button it was.
        const auto i = std::int16_t(index);
        connect(Command1[index], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(Command1[index], &forms::PictureButton::mouseMoved, this,
                [this, i](std::int16_t button, std::int16_t shift, float x, float y) {
                    Command1_MouseMove(i, button, shift, x, y);
                });
    }
    connect(Text1, &pane::TextPane::gotFocus, this, &Form1::Text1_GotFocus);
    connect(Text2, &pane::TextPane::gotFocus, this, &Form1::Text2_GotFocus);
    connect(Text1, &forms::TextPaneControl::mouseMoved, this, &Form1::Text1_MouseMove);
    connect(Text2, &forms::TextPaneControl::mouseMoved, this, &Form1::Text2_MouseMove);
    connect(LabelStatus, &forms::StatusLabel::mouseMoved, this, &Form1::LabelStatus_MouseMove);
    connect(Image1, &forms::SplitterBar::mouseDown, this, &Form1::Image1_MouseDown);
    connect(Image1, &forms::SplitterBar::mouseUp, this, &Form1::Image1_MouseUp);
    connect(Image1, &forms::SplitterBar::mouseMoved, this, &Form1::Image1_MouseMove);
}

} // namespace main_window
