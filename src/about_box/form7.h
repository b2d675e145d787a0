// The About window: the program's icon and title, its file name and version,
// the maker, a contact address that opens a new mail when pressed, and the
// machine's physical memory. Loaded afresh for every showing.
#pragma once

#include "forms/form.h"

#include <cstdint>

namespace forms {
class SeparatorLine;
class CommandButton;
class Label;
class PictureBox;
} // namespace forms

namespace about_box {

class Form7 : public forms::Form {
    Q_OBJECT
public:
    Form7();
    ~Form7() override;

    forms::PictureBox* Picture1 = nullptr;
    forms::Label* Label1 = nullptr;
    forms::Label* Label4 = nullptr;
    forms::Label* Label3 = nullptr;
    forms::Label* Label2 = nullptr;
    forms::Label* LabelMailTo = nullptr;
    forms::Label* LabelMemory = nullptr;
    forms::SeparatorLine* Line1 = nullptr;
    forms::SeparatorLine* Line2 = nullptr;
    forms::CommandButton* Command1 = nullptr;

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
