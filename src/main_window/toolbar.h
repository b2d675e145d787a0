// The toolbar's design: which command each button of Command1 runs, where it
// stands and what it shows. Code, tests and the end-to-end script name the
// buttons by these commands; a new column is one more member of ToolbarButton.
#pragma once

#include "main_window/window_texts.h"

#include <QStringView>
#include <array>
#include <cstdint>

namespace main_window {

// The value is the button's index in Command1.
enum class Command : std::int16_t {
    encryptOrDecrypt = 0,
    exit = 1,
    clearAll = 2,
    key = 3,
    about = 4,
    clearCurrent = 5,
    save = 6,
    open = 7,
    stop = 8,
};

inline constexpr int buttonCount = 9;

struct ToolbarButton {
    Command command;
    // The command as scripts name it.
    const char* name;
    // Twips.
    float left;
    const char* themeIcon;
    const char* ownIcon;
    // The cipher button's tool tip at start; its direction changes it later.
    QStringView toolTip;
    // Empty for the cipher button: its hint follows the direction.
    QStringView statusHint;
    // Its shortcut, as QKeySequence reads it; none is an editing key of a pane.
    const char* keys;
};

// Left to right, as the toolbar shows them.
inline constexpr std::array<ToolbarButton, buttonCount> toolbar = {{
    {Command::clearAll, "clearAll", 60, "edit-clear-all", ":/icons/clear-all.svg", u"Очистить все",
     u"Очистить все текстовые окна", "Ctrl+Shift+L"},
    {Command::clearCurrent, "clearCurrent", 420, "edit-clear", ":/icons/clear-current.svg",
     u"Очистить текущее", u"Очистить текущее текстовое окно", "Ctrl+L"},
    {Command::open, "open", 960, "document-open", ":/icons/open.svg", u"Открыть",
     u"Открыть текстовый файл в текущее окно", "Ctrl+O"},
    {Command::save, "save", 1320, "document-save", ":/icons/save.svg", u"Сохранить",
     u"Сохранить в файл текст текущего окна", "Ctrl+S"},
    {Command::encryptOrDecrypt,
     "encryptOrDecrypt",
     1860,
     "document-encrypt",
     ":/icons/encrypt.svg",
     encryptTip,
     {},
     "Ctrl+Return"},
    {Command::stop, "stop", 2220, "process-stop", ":/icons/stop.svg", u"Стоп",
     u"Остановить шифрование", "Ctrl+."},
    {Command::key, "key", 2760, "dialog-password", ":/icons/key.svg", u"Ключ",
     u"Задать ключ для шифрования", "Ctrl+Shift+K"},
    {Command::about, "about", 3300, "help-about", ":/icons/about.svg", u"О программе",
     u"Информация о программе", "F1"},
    {Command::exit, "exit", 3840, "application-exit", ":/icons/exit.svg", u"Выход",
     u"Выйти из программы", "Ctrl+Q"},
}};

constexpr std::size_t indexOf(Command command) {
    return std::size_t(command);
}

constexpr bool eachCommandOnce() {
    std::array<int, buttonCount> seen{};
    for (const ToolbarButton& button : toolbar)
        ++seen[indexOf(button.command)];
    for (const int count : seen) {
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(eachCommandOnce());

// Every command has its row (checked above).
constexpr const ToolbarButton& toolbarButton(Command command) {
    std::size_t row = 0;
    while (toolbar[row].command != command)
        ++row;
    return toolbar[row];
}

} // namespace main_window
