// The main window's life: start-up with the remembered placement and the file
// named on the command line, and the close sequence that stores the settings.
#include "forms/message_boxes.h"
#include "forms/text_pane_control.h"
#include "main_window/form1.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "platform/settings_notices.h"
#include "settings/settings_store.h"
#include "text_files/text_files.h"

#include <QFileInfo>
#include <QTimer>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace main_window {

namespace {

// Half-way values go to the even neighbour.
std::int32_t nearestInt32(float value) {
    const double rounded = std::nearbyint(double(value));
    if (rounded <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(rounded);
}

// One pair of enclosing double quotes is removed; a lone quote leaves nothing.
QString unquoted(const QString& commandLine) {
    if (!commandLine.isEmpty() && commandLine.front() == u'"' && commandLine.back() == u'"')
        return commandLine.size() >= 2 ? commandLine.mid(1, commandLine.size() - 2) : QString();
    return commandLine;
}

// Everything the start-up found wrong with the settings, said in one message.
QStringList settingsProblems(const key_dialog::Form2& keyDialog) {
    QStringList problems;
    if (const std::optional<QString> reason = platform::RegistryHive::unavailableReason()) {
        problems << QStringLiteral("Настройки не удалось прочитать: %1.\nДействуют ключ по "
                                   "умолчанию и обычное место окна, и в этот раз настройки не "
                                   "будут сохранены, кроме ключа, который вы подтвердите в окне "
                                   "«Ключ».")
                        .arg(*reason);
    } else if (const std::optional<QString>& reason = keyDialog.storedKeyProblem()) {
        problems << QStringLiteral("Сохранённый ключ не удалось прочитать: %1.\nДействует ключ "
                                   "по умолчанию.\n\nСохранённый ключ останется как есть, пока "
                                   "вы не подтвердите новый ключ в окне «Ключ».")
                        .arg(*reason);
    }
    return problems + platform::takeNoticesForTheUser();
}

// Once the event loop runs, so that the window is on screen and owns the message.
void tellOnceShown(Form1& window, const QStringList& problems) {
    if (problems.isEmpty())
        return;
    QTimer::singleShot(0, &window, [&window, problems] {
        forms::MessageBoxes::warn(&window, problems.join(QStringLiteral("\n\n")));
    });
}

} // namespace

void Form1::Form_Load() {
    forms::Forms::Load(form2);
    Text1->setTop(PaneTop);
    setHeight(MinWindowHeight);
    setWidth(MinWindowWidth);
    centreOnScreen();
    PositionRegPath =
        QStringLiteral("Software\\") + platform::executableName() + QStringLiteral("\\Position");
    if (settings::CreateKey(settings::HKEY_CURRENT_USER, PositionRegPath) ==
        settings::REG_OPENED_EXISTING_KEY) {
        LoadPlacement();
    }
    CurrentPane = 1;
    tellOnceShown(*this, settingsProblems(form2));
    openCommandLineFile();
}

void Form1::openCommandLineFile() {
    const QString path = unquoted(commandLine_);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isFile())
        text_files::ReadTextFile(*this, currentPaneControl(), CurrentPane, path,
                                 text_files::Failures::silent);
}

void Form1::LoadPlacement() {
    using settings::GetDwordValue;
    using settings::HKEY_CURRENT_USER;
    SavedWidth = GetDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeWidth"));
    if (SavedWidth != 0)
        setWidth(float(SavedWidth));
    SavedHeight = GetDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeHeight"));
    if (SavedHeight != 0)
        setHeight(float(SavedHeight));
    setLeft(float(GetDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeLeft"))));
    setTop(float(GetDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeTop"))));
    if (widthTwips() > screenWidthTwips()) {
        setWidth(screenWidthTwips());
        setLeft(0);
    }
    if (heightTwips() > screenHeightTwips()) {
        setHeight(screenHeightTwips());
        setTop(0);
    }
    // A place on a screen that is gone would leave the window out of reach.
    if (!titleBarOnAScreen())
        centreOnScreen();
}

void Form1::centreOnScreen() {
    setTop((screenHeightTwips() - heightTwips()) / 2);
    setLeft((screenWidthTwips() - widthTwips()) / 2);
}

void Form1::recordPlacement() {
    const std::array<std::int32_t, 4> now = {nearestInt32(widthTwips()),
                                             nearestInt32(heightTwips()), nearestInt32(leftTwips()),
                                             nearestInt32(topTwips())};
    const std::array<std::int32_t, 4> recorded = {SavedWidth, SavedHeight, SavedLeft, SavedTop};
    const bool maximisedSizeRecorded = recorded[0] == now[0] && recorded[1] == now[1] &&
                                       now[0] >= nearestInt32(screenWidthTwips());
    if (currentWindowState() == forms::WindowState::maximized && maximisedSizeRecorded)
        std::tie(SavedWidth, SavedHeight, SavedLeft, SavedTop) = std::tuple_cat(placementBefore);
    if (currentWindowState() != forms::WindowState::normal)
        return;
    placementBefore = recorded;
    std::tie(SavedWidth, SavedHeight, SavedLeft, SavedTop) = std::tuple_cat(now);
}

// A window manager that restores a window or resizes it at its top left edge
// may give the new size before the new place, and the recording of that size
// then read the place it is leaving. So the place of the normal window is kept
// up with its moves too: closing while maximised stores the last normal place.
void Form1::placeChanged() {
    if (currentWindowState() != forms::WindowState::normal || !isVisible())
        return;
    SavedLeft = nearestInt32(leftTwips());
    SavedTop = nearestInt32(topTwips());
}

void Form1::SavePlacement() {
    using settings::HKEY_CURRENT_USER;
    using settings::SaveDwordValue;
    recordPlacement();
    SaveDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeWidth"), SavedWidth);
    SaveDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeHeight"), SavedHeight);
    SaveDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeLeft"), SavedLeft);
    SaveDwordValue(HKEY_CURRENT_USER, PositionRegPath, QStringLiteral("MeTop"), SavedTop);
}

// The window is already being unloaded here, so this unload returns at once:
// it does nothing, by design, and Form_Unload follows.
void Form1::Form_QueryUnload(std::int16_t&, std::int16_t) {
    forms::Forms::Unload(*this);
}

void Form1::Form_Unload(std::int16_t& Cancel) {
    if (Running) {
        Running = false;
        Cancel = -1;
    }
    SavePlacement();
    for (auto i = std::int16_t(forms::Forms::count() - 1); i >= 0; --i)
        forms::Forms::Unload(forms::Forms::at(i));
}

} // namespace main_window
