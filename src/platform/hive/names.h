// Key and value names as the hive keeps them: arriving as bytes of the active
// code page, stored in UTF-8 with the spelling given and the form compared by.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace platform::hive {

struct HiveName {
    QByteArray spelling;
    QByteArray folded;
};

HiveName decodedName(const QByteArray& bytes);
// The levels of a backslash-separated path; nullopt when a level is empty.
std::optional<std::vector<HiveName>> pathLevels(const QByteArray& path);

} // namespace platform::hive
