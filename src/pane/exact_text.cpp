/*
 * Steps through and converts pane text by UTF-16 index, keeping CR LF and surrogate pairs whole.
 * shown and readable swap units one for one, so an index into their result is also an index into
 * the text; clusterBoundary relies on this to map a boundary back. Caret stops are the finer
 * steps, and the cluster functions fall back on them when the boundary finder gives no usable
 * answer.
 */
#include "pane/exact_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace pane::exact_text {

bool isCrLfAt(QStringView text, qsizetype index) {
    return index >= 0 && index + 1 < text.size() && text[index] == u'\r' &&
           text[index + 1] == u'\n';
}

// Position must lie within the text. Without a CR LF inside reach, the range is cut at reach
// instead of a line end. In "ab\r\ncd", position 5 with reach 10 gives {4, 6}. A position between
// CR and LF splits that pair over both slices, so it doesn't count as a line end.
std::pair<qsizetype, qsizetype> lineAround(QStringView text, qsizetype position, qsizetype reach) {
    const qsizetype from = std::max<qsizetype>(0, position - reach);
    const qsizetype lineStart = text.sliced(from, position - from).lastIndexOf(u"\r\n");
    const qsizetype to = std::min(text.size(), position + reach);
    const qsizetype lineEnd = text.sliced(position, to - position).indexOf(u"\r\n");
    return {lineStart >= 0 ? from + lineStart + 2 : from, lineEnd >= 0 ? position + lineEnd : to};
}

// C0 controls but TAB, and DEL, show as their pictures from the Control Pictures
// block. C1 controls, and the units a text layout would take for paragraph or
// object boundaries, show as U+FFFD.
QChar shownUnit(QChar unit) {
    const char16_t code = unit.unicode();
    if (code < 0x20 && code != u'\t')
        return QChar(char16_t(0x2400 + code));
    if (code == 0x7F)
        return QChar(char16_t(0x2421));
    if ((code >= 0x80 && code <= 0x9F) || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1 ||
        code == 0xFFFC) {
        return QChar(QChar::ReplacementCharacter);
    }
    return unit;
}

QString shown(QStringView text) {
    QString result(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), result.begin(), shownUnit);
    return result;
}

QString readable(QStringView text) {
    QString result = shown(text);
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        // Real line ends are put back so that the boundary finder keeps them as one cluster; a
        // lone CR or LF stays a picture.
        if (isCrLfAt(text, index)) {
            result[index] = u'\r';
            result[++index] = u'\n';
        }
    }
    return result;
}

bool isCaretStop(QStringView text, qsizetype position) {
    // Both ends are stops, even in an empty text; positions outside it are not.
    if (position <= 0 || position >= text.size())
        return position == 0 || position == text.size();
    return !isCrLfAt(text, position - 1) &&
           !(text[position - 1].isHighSurrogate() && text[position].isLowSurrogate());
}

qsizetype nextStop(QStringView text, qsizetype position) {
    if (position >= text.size())
        return text.size();
    // If position + 1 splits a pair, position + 2 is just past it and so is a stop.
    return isCaretStop(text, position + 1) ? position + 1 : position + 2;
}

qsizetype previousStop(QStringView text, qsizetype position) {
    if (position <= 0)
        return 0;
    return isCaretStop(text, position - 1) ? position - 1 : position - 2;
}

qsizetype stopAtOrBefore(QStringView text, qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    return isCaretStop(text, position) ? position : position - 1;
}

namespace {

// Clusters are first looked for this far around a position, then farther while
// one reaches the edge.
constexpr qsizetype clusterReach = 64;

// The cluster boundary after position, or before it.
qsizetype clusterBoundary(QStringView text, qsizetype position, bool forward) {
    // The reach grows 64, 256, 1024 and so on; the loop ends at the latest when the window covers
    // the whole text.
    for (qsizetype reach = clusterReach;; reach *= 4) {
        const qsizetype start = std::max<qsizetype>(0, position - reach);
        const qsizetype end = std::min(text.size(), position + reach);
        const QString window = readable(text.sliced(start, end - start));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        finder.setPosition(position - start);
        const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (found < 0)
            return forward ? nextStop(text, position) : previousStop(text, position);
        // A boundary at a cut edge may only be the cut itself, with the cluster going on beyond
        // it. At a true end of the text it counts.
        const bool atAnEdge =
            forward ? found == end - start && end < text.size() : found == 0 && start > 0;
        if (!atAnEdge)
            return stopAtOrBefore(text, start + found);
    }
}

} // namespace

qsizetype nextCluster(QStringView text, qsizetype position) {
    if (position >= text.size())
        return text.size();
    const qsizetype next = clusterBoundary(text, position, true);
    // stopAtOrBefore can pull the boundary back to position; nextStop then makes sure the step
    // still moves forward.
    return next > position ? next : nextStop(text, position);
}

qsizetype previousCluster(QStringView text, qsizetype position) {
    if (position <= 0)
        return 0;
    return clusterBoundary(text, position, false);
}

QString withCrLfLineEnds(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\r' || text[index] == u'\n') {
            // A lone CR, a lone LF and a CR LF each become one line end: "a\r\r\nb" gives
            // "a\r\n\r\nb".
            if (isCrLfAt(text, index))
                ++index;
            result.append(u"\r\n");
        } else {
            result.append(text[index]);
        }
    }
    return result;
}

QString fittingPart(const QString& text, qsizetype room) {
    if (text.size() <= room)
        return text;
    qsizetype length = std::max<qsizetype>(room, 0);
    // A cut inside a pair drops its first half too: "ab\r\n" with room 3 gives "ab". Negative room
    // has become length 0 and gives an empty text.
    if (length > 0 && (isCrLfAt(text, length - 1) ||
                       (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate()))) {
        --length;
    }
    return text.left(length);
}

} // namespace pane::exact_text
