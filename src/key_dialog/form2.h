// The key dialog: where the user changes the key in force, and where that key
// is read from and written to the settings hive between runs.
#pragma once

#include "forms/check_box.h"
#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/text_field.h"
#include "platform/result.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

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

    // Why the last load found a stored key it could not read, for the main
    // window's start-up message; nullopt when it read one or found none.
    const std::optional<QString>& storedKeyProblem() const { return storedKeyProblem_; }

protected:
    void Form_Load() override;
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
    void Form_Unload(std::int16_t& Cancel) override;
    void Form_DblClick() override;

private:
    void createControls();
    void createOpenPgpBox();
    platform::Result<> takeOpenPgpChoice();
    platform::Result<> SaveOpenPgpChoice();
    void LoadKey();
    platform::Result<> SaveKey();
    bool differsFromStored() const;
    void resealIfStillStored();
    void rememberStored(const std::optional<QString>& key);
    void showInField(const QString& key);
    void tightenFieldLimit();

    QString KeyRegPath;
    // The key this copy last read from the hive or stored there (the default
    // when nothing is stored); nullopt while it does not know, having found a
    // stored key it could not read or no hive at all. Only a confirmed key that
    // differs from it is written, so that a copy never puts back a key another
    // copy replaced meanwhile, nor its default over a key it could not read.
    std::optional<QString> storedInForce_;
    // Stored in plain text or the earlier protected format.
    bool storedFormOutdated_ = false;
    // A confirmed key whose writing failed: shut-down tries once more.
    bool confirmedKeyUnstored_ = false;
    // The same for a confirmed «OpenPGP» choice.
    bool confirmedChoiceUnstored_ = false;
    std::optional<QString> storedKeyProblem_;
};

} // namespace key_dialog
