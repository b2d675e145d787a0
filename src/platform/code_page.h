// The single-byte code page in which files, hive strings and the cipher see
// characters: windows-1251 unless TAINOSLOV_CODEPAGE names another.
#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace platform {

class CodePage {
public:
    // The code page in force for the whole program; without a prior
    // configureFromEnvironment() it follows TAINOSLOV_CODEPAGE, falling back to
    // windows-1251 when that names no single-byte code page.
    static const CodePage& active();
    // Selects the code page named by TAINOSLOV_CODEPAGE (windows-1251 when unset).
    // Fails, with a reason ready for the user, when the name is not a single-byte
    // code page; windows-1251 is then in force.
    static Result<> configureFromEnvironment();
    // Builds the table of a single-byte code page.
    static Result<CodePage> fromName(const QString& name);

    QString name() const { return name_; }
    // A unit that the code page lacks maps to '?' (0x3F).
    std::uint8_t byteOf(char16_t unit) const { return bytes_[unit]; }
    char16_t unitOf(std::uint8_t byte) const { return units_[byte]; }
    // True when the unit survives the trip to its byte and back.
    bool covers(char16_t unit) const { return unitOf(byteOf(unit)) == unit; }
    // Unit by unit: a surrogate pair is two characters and two bytes.
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;

    // What encoding a text would turn into '?': how many units, so a surrogate
    // pair counts two, and the first such character, a pair whole.
    struct Losses {
        int units = 0;
        QString first;
    };
    Losses lossesIn(const QString& text) const;

private:
    CodePage() = default;
    QString name_;
    std::array<char16_t, 256> units_{};
    std::array<std::uint8_t, 65536> bytes_{};
};

// ANSI strings end at their first NUL: the text before it, or all of it when it holds none.
QString beforeFirstNul(const QString& text);

} // namespace platform
