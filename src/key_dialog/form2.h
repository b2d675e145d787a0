// The key dialog: where the user changes the key in force, and where that key
// is read from and written to the settings hive between runs.
#pragma once

#include "forms/check_box.h"
#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/text_field.h"

#include <QString>
#include <array>
#include <cstdint>

namespace key_dialog {

// The most characters the user can type into the key field.
inline constexpr int keyFieldTypingLimit = 50;

class Form2 : public forms::Form {
    Q_OBJECT
public:
    Form2();

    forms::TextField* Text1 = nullptr;
    std::array<forms::CommandButton*, 2> Command1{};
    // «OpenPGP»: the cipher command writes OpenPGP messages.
    forms::CheckBox* Check1 = nullptr;

    // 0 is OK, 1 is Отмена; any other index does nothing.
    void Command1_Click(std::int16_t Index);

protected:
    void Form_Load() override;
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
    void Form_Unload(std::int16_t& Cancel) override;
    void Form_DblClick() override;

private:
    void createControls();
    void createOpenPgpBox();
    void takeOpenPgpChoice();
    void LoadKey();
    void SaveKey();
    void tellStoredKeyUnreadable();
    void showInField(const QString& key);
    void tightenFieldLimit();

    QString KeyRegPath;
    bool storedBlockUnreadable = false;
};

} // namespace key_dialog
