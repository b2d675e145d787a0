// The units of a pane's exact text as the pane shows and steps over them: CR LF
// is a line end, a surrogate pair one character, every other control a picture.
#pragma once

#include <QString>
#include <QStringView>
#include <utility>

namespace pane::exact_text {

bool isCrLfAt(QStringView text, qsizetype index);

// The stretch of position's line of CR LF, without the CR LF, that lies within
// reach units of it.
std::pair<qsizetype, qsizetype> lineAround(QStringView text, qsizetype position, qsizetype reach);

// The character shown for a unit, one for one, so that a shown index is a text index.
QChar shownUnit(QChar unit);
QString shown(QStringView text);
// As shown, but with CR LF as itself: what a screen reader reads.
QString readable(QStringView text);

// The caret never stands inside CR LF or a surrogate pair.
bool isCaretStop(QStringView text, qsizetype position);
qsizetype nextStop(QStringView text, qsizetype position);
qsizetype previousStop(QStringView text, qsizetype position);
qsizetype stopAtOrBefore(QStringView text, qsizetype position);
// Over a grapheme cluster of what is shown, as the caret keys and Delete go: an
// accented letter, a flag or an emoji sequence is one.
qsizetype nextCluster(QStringView text, qsizetype position);
qsizetype previousCluster(QStringView text, qsizetype position);

// Another program's line ends, LF, CR or CR LF, each as CR LF.
QString withCrLfLineEnds(QStringView text);

// The longest head of text within room units that splits neither a CR LF nor a
// surrogate pair.
QString fittingPart(const QString& text, qsizetype room);

} // namespace pane::exact_text
