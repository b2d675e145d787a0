/*
 * Decodes names and paths from the active code page into pairs of UTF-8 forms, one as spelled and
 * one case-folded.
 */
#include "platform/hive/names.h"

#include "platform/code_page.h"
#include "platform/hive/case_folding.h"

#include <QStringList>

namespace platform::hive {

namespace {

constexpr char16_t levelSeparator = u'\\';

HiveName hiveName(const QString& text) {
    return {text.toUtf8(), fullCaseFold(text).toUtf8()};
}

} // namespace

HiveName decodedName(const QByteArray& bytes) {
    return hiveName(CodePage::active().decode(bytes));
}

std::optional<std::vector<HiveName>> pathLevels(const QByteArray& path) {
    std::vector<HiveName> levels;
    // An empty path stands for the starting key itself; split would turn it into one empty level,
    // which is refused below.
    if (path.isEmpty())
        return levels;
    for (const QString& level : CodePage::active().decode(path).split(QChar(levelSeparator))) {
        // A leading, trailing or doubled backslash refuses the whole path.
        if (level.isEmpty())
            return std::nullopt;
        levels.push_back(hiveName(level));
    }
    return levels;
}

} // namespace platform::hive
