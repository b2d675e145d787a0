/*
 * Builds a window of fixed size and fills it in two stages. The constructor creates the controls,
 * with the texts that need nothing but build settings, and then connects their signals. Form_Load
 * adds what is looked up at loading: title, icon, file name, version and memory. After that the
 * window waits for a press on the address, which opens a mail link, or a click on the button,
 * which unloads the form.
 */
#include "about_box/form7.h"

#include "build_settings.h"
#include "forms/command_button.h"
#include "forms/label.h"
#include "forms/message_boxes.h"
#include "forms/picture_box.h"
#include "forms/separator_line.h"
#include "forms/shell.h"
#include "platform/executable_name.h"
#include "platform/physical_memory.h"

#include <QUrl>

namespace about_box {

namespace {

constexpr float clientWidth = 4830;
constexpr float clientHeight = 3345;
constexpr std::int16_t leftButton = 1;

// The first face is seldom installed on Linux; the next two are about as wide,
// so that the captions fit their boxes.
QFont sansFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

// Half a kilobyte goes up.
std::uint64_t roundedKilobytes(std::uint64_t bytes) {
    // Dividing before rounding cannot overflow, as adding 512 first could. 1535 bytes give 1, 1536
    // give 2.
    return bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
}

// Groups of three digits from the right, separated by one space.
QString groupedByThrees(std::uint64_t number) {
    QString digits = QString::number(number);
    // Working from the right keeps the earlier positions valid after each insertion. 16384256 has
    // eight digits: spaces go in at 5 and 2, giving 16 384 256. With six digits the loop stops at
    // 0, so no space leads; the signed index lets shorter numbers skip the loop.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits;
}

} // namespace

Form7::Form7() : forms::Form(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // At 15 twips to the pixel, 4830 by 3345 comes to 322 by 223 pixels.
    const float perPixel = forms::twipsPerPixel(*this);
    setFixedSize(forms::twipsToPixels(clientWidth, perPixel),
                 forms::twipsToPixels(clientHeight, perPixel));
    setFont(sansFont(8.25));
    setCloseOnlyFrame();
    // The controls must exist before connectHandlers, which connects Command1 and LabelMailTo.
    createControls();
    connectHandlers();
}

Form7::~Form7() = default;

void Form7::createControls() {
    Picture1 = new forms::PictureBox(this);
    Picture1->moveTwips(240, 240, 540, 540);

    Label1 = new forms::Label(this, forms::Label::Sizing::heightToWrappedText);
    // The bold font and the width are set before Form_Load supplies the caption, because the
    // height of wrapped text depends on both.
    QFont titleFont = sansFont(9.75);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->moveTwips(1020, 240, 2910, 540);

    Label4 = new forms::Label(this);
    Label4->moveTwips(1020, 840, 2895, 195);

    Label3 = new forms::Label(this);
    Label3->moveTwips(1020, 1140, 2895, 195);
    Label3->setCaption(QString::fromUtf8(build_settings::makerLine));

    Label2 = new forms::Label(this);
    Label2->moveTwips(1020, 1440, 555, 255);
    Label2->setCaption(QStringLiteral("E-mail:"));

    createAddress();

    LabelMemory = new forms::Label(this, forms::Label::Sizing::toOneLine);
    LabelMemory->moveTwips(1020, 2160, 3675, 195);

    Line1 = new forms::SeparatorLine(this, {1020, 1920}, {4680, 1920}, 2, QPalette::Dark);
    // Shares both ends with the dark line and, being created later, is stacked above it.
    Line2 = new forms::SeparatorLine(this, {1020, 1920}, {4680, 1920}, 1, QPalette::Light);

    Command1 = new forms::CommandButton(QStringLiteral("ОК"), this);
    Command1->moveTwips(3240, 2880, 1455, 315);
    setDefaultButton(Command1);
    setCancelButton(Command1);

    // Each call links one pair, so the chain is built in list order. It differs from the order of
    // creation: Picture1, made first, comes just before the button. LabelMailTo is in the list, so
    // createAddress has to run earlier.
    QWidget* previous = Label1;
    for (QWidget* next : std::initializer_list<QWidget*>{Label4, Label3, Label2, LabelMailTo,
                                                         LabelMemory, Picture1, Command1}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void Form7::createAddress() {
    LabelMailTo = new forms::Label(this, forms::Label::Sizing::toOneLine);
    QFont addressFont = sansFont(8.25);
    addressFont.setUnderline(true);
    LabelMailTo->setFont(addressFont);
    // A changed copy of the label's own palette, so that its other colours stay as they were.
    QPalette blueText = LabelMailTo->palette();
    blueText.setColor(QPalette::WindowText, QColor(0, 0, 255));
    LabelMailTo->setPalette(blueText);
    LabelMailTo->setCursor(Qt::PointingHandCursor);
    LabelMailTo->setToolTip(QStringLiteral("Отправить сообщение"));
    LabelMailTo->moveTwips(1620, 1440, 1095, 195);
    // Set last, when the font that decides the width of the line is in place.
    // LabelMailTo_MouseDown reads this text back as the address.
    LabelMailTo->setCaption(QString::fromUtf8(build_settings::contactEmail));
}

void Form7::connectHandlers() {
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
    connect(LabelMailTo, &forms::Label::mouseDown, this, &Form7::LabelMailTo_MouseDown);
}

void Form7::Form_Load() {
    const QString title = QString::fromUtf8(build_settings::applicationTitle);
    setWindowTitle(QStringLiteral("О Программе ") + u'"' + title + u'"');
    // The picture is the window icon of the form at index 0, so that form has to be there before
    // this one loads.
    Picture1->setPicture(forms::Forms::at(0).windowIcon());
    Label1->setCaption(title);
    Label4->setCaption(platform::executableName() + QStringLiteral("  Версия ") +
                       QStringLiteral("%1.%2.%3")
                           .arg(build_settings::versionMajor)
                           .arg(build_settings::versionMinor)
                           .arg(build_settings::versionRevision));
    ShowFreeMemory();
}

void Form7::ShowFreeMemory() {
    const std::uint64_t kilobytes = roundedKilobytes(platform::totalPhysicalMemory());
    LabelMemory->setCaption(QStringLiteral("Доступная физическая память:  ") +
                            groupedByThrees(kilobytes) + QStringLiteral(" КБ"));
}

void Form7::LabelMailTo_MouseDown(std::int16_t Button, std::int16_t /*Shift*/, float /*X*/,
                                  float /*Y*/) {
    if (Button != leftButton)
        return;
    const QString address = LabelMailTo->text();
    // When the link cannot be opened, the warning shows the address, so the user can still write
    // to it by hand.
    if (!forms::openLink(QUrl(QStringLiteral("mailto:") + address))) {
        forms::MessageBoxes::warn(this, QStringLiteral("Не найдена почтовая программа, которая "
                                                       "приняла бы адрес.\n\nАдрес для письма: ") +
                                            address);
    }
}

void Form7::Command1_Click() {
    // Nothing here touches the form after it is unloaded.
    forms::Forms::Unload(*this);
}

} // namespace about_box
