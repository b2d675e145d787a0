// The About window: the program's icon and title, its file name and version,
// the maker, a contact address that opens a new mail when pressed, and the
// machine's physical memory. Loaded afresh for every showing.
#pragma once

#include "platform/form.h"

#include <cstdint>

namespace platform {
class SeparatorLine;
} // namespace platform

namespace about_box {

class CommandButton;
class Label;
class PictureBox;

class Form7 : public platform::Form {
    Q_OBJECT
public:
    Form7();
    ~Form7() override;

    PictureBox* Picture1 = nullptr;
    Label* Label1 = nullptr;
    Label* Label4 = nullptr;
    Label* Label3 = nullptr;
    Label* Label2 = nullptr;
    Label* LabelMailTo = nullptr;
    Label* LabelMemory = nullptr;
    platform::SeparatorLine* Line1 = nullptr;
    platform::SeparatorLine* Line2 = nullptr;
    CommandButton* Command1 = nullptr;

    void Command1_Click();

protected:
    void Form_Load() override;

private:
    void createControls();
    void createAddress();
    void connectHandlers();

    void ShowFreeMemory();
    void LabelMailTo_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
};

} // namespace about_box
