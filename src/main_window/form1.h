// The main window: the source and encrypted panes, the toolbar, the splitter
// bar and the status line, with the window's whole life from load to unload.
#pragma once

#include "forms/form.h"
#include "key_dialog/form2.h"
#include "main_window/toolbar.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace forms {
class PictureButton;
class SeparatorLine;
class SplitterBar;
class StatusLabel;
class TextPaneControl;
} // namespace forms

namespace pane {
class TextPane;
} // namespace pane

namespace main_window {

// Layout constants, twips.
inline constexpr float PaneTop = 420;
inline constexpr float SplitterGap = 50;
inline constexpr float StatusStrip = 300;
inline constexpr float MinPaneHeight = 1000;
inline constexpr float MinWindowHeight = 5000;
inline constexpr float MinWindowWidth = 7220;

inline constexpr int separatorCount = 5;

class Form1 : public forms::Form {
    Q_OBJECT
public:
    // commandLine: the arguments after the program's own path, as one text.
    explicit Form1(QString commandLine = {});
    ~Form1() override;

    // The key dialog lives as long as the program; start-up loads it hidden.
    key_dialog::Form2 form2;

    std::array<forms::PictureButton*, buttonCount> Command1{};
    std::array<forms::SeparatorLine*, separatorCount> Line1{};
    std::array<forms::SeparatorLine*, separatorCount> Line2{};
    forms::TextPaneControl* Text1 = nullptr;
    forms::TextPaneControl* Text2 = nullptr;
    forms::StatusLabel* LabelStatus = nullptr;
    forms::SplitterBar* Image1 = nullptr;

    void Command1_Click(std::int16_t Index);
    forms::PictureButton* commandButton(Command command) const {
        return Command1[indexOf(command)];
    }

    bool running() const { return Running; }
    std::int16_t currentPane() const { return CurrentPane; }
    bool dragging() const { return Dragging; }
    QString positionRegPath() const { return PositionRegPath; }

protected:
    void Form_Load() override;
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
    void Form_Unload(std::int16_t& Cancel) override;
    void Form_Resize() override;
    void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;

private:
    void createControls();
    void createToolbar();
    void createPanes();
    void connectHandlers();
    void createShortcuts();

    void Text1_GotFocus();
    void Text2_GotFocus();
    void encryptOrDecrypt();
    bool cipherIsOpenPgp(const pane::TextPane& source) const;
    void runOpenPgp(pane::TextPane& source, pane::TextPane& target);
    bool refusesTheDefaultKeyForOpenPgp();
    // The pane's new text; none when the run failed and said why.
    std::optional<QString> encryptOpenPgp(const QString& text);
    std::optional<QString> decryptOpenPgp(const QString& armour);
    pane::TextPane& currentPaneControl() const;
    void applyFocusRule();

    void Command1_MouseMove(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                            float Y);
    void LabelStatus_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Text1_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Text2_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);

    void Image1_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Image1_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Image1_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void followBarTop();
    bool correctPaneHeights();

    void LoadPlacement();
    void centreOnScreen();
    void SavePlacement();
    void recordPlacement();
    void placeChanged() override;
    void openCommandLineFile();

    bool Dragging = false;
    std::int16_t DragStartY = 0;
    std::int32_t SavedWidth = 0;
    std::int32_t SavedHeight = 0;
    std::int32_t SavedLeft = 0;
    std::int32_t SavedTop = 0;
    // What was recorded before the last recording: a window manager may report
    // the maximised size before it reports the maximised state.
    std::array<std::int32_t, 4> placementBefore{};
    QString PositionRegPath;
    bool Running = false;
    std::int16_t CurrentPane = 0;

    QString commandLine_;
};

} // namespace main_window
