// Keeping the panes, the bar and the status line in place as the window's size
// changes, dragging the bar, and the least sizes of the window and the panes.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "forms/text_pane_control.h"
#include "main_window/form1.h"
#include "main_window/window_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace main_window {

namespace {

// Half-way values go to the even neighbour.
std::int16_t nearestInt16(float value) {
    const float rounded = std::nearbyint(value);
    return std::int16_t(std::clamp(rounded, float(std::numeric_limits<std::int16_t>::min()),
                                   float(std::numeric_limits<std::int16_t>::max())));
}

} // namespace

void Form1::Form_Resize() {
    if (currentWindowState() == forms::WindowState::minimized)
        return;
    Text1->setWidth(clientWidthTwips() - 2 * Text1->leftTwips());
    Text2->setWidth(Text1->widthTwips());
    LabelStatus->setWidth(Text1->widthTwips());
    Image1->setLeft(Text1->leftTwips());
    Image1->setWidth(Text1->widthTwips());
    Image1->setTop(
        clientHeightTwips() * Image1->topTwips() /
        (Text1->heightTwips() + (PaneTop + StatusStrip) + SplitterGap + Text2->heightTwips()));
    followBarTop();
    LabelStatus->setTop(clientHeightTwips() - LabelStatus->heightTwips());
    // The size set here raises a nested pass at once; this one is then done.
    if (heightTwips() < MinWindowHeight) {
        setEnabled(false);
        setHeight(MinWindowHeight);
        setEnabled(true);
        return;
    }
    if (widthTwips() < MinWindowWidth) {
        setEnabled(false);
        setWidth(MinWindowWidth);
        setEnabled(true);
        return;
    }
    if (correctPaneHeights())
        return;
    recordPlacement();
}

void Form1::followBarTop() {
    Text1->setHeight(Image1->topTwips() - PaneTop);
    Text2->setTop(Image1->topTwips() + SplitterGap);
    Text2->setHeight(clientHeightTwips() -
                     (Text1->heightTwips() + PaneTop + StatusStrip + SplitterGap));
}

// One correction at a time; a drag that reaches a pane's least height ends.
bool Form1::correctPaneHeights() {
    if (Text1->heightTwips() < MinPaneHeight) {
        Text1->setHeight(MinPaneHeight);
        Image1->setTop(Text1->heightTwips() + PaneTop);
        Text2->setTop(Image1->topTwips() + SplitterGap);
        Text2->setHeight(clientHeightTwips() -
                         (Text1->heightTwips() + PaneTop + StatusStrip + SplitterGap));
        Dragging = false;
        return true;
    }
    if (Text2->heightTwips() < MinPaneHeight) {
        Text2->setHeight(MinPaneHeight);
        Text2->setTop(clientHeightTwips() - (Text2->heightTwips() + StatusStrip));
        Image1->setTop(Text2->topTwips() - SplitterGap);
        Text1->setHeight(clientHeightTwips() -
                         (Text2->heightTwips() + PaneTop + StatusStrip + SplitterGap));
        Dragging = false;
        return true;
    }
    return false;
}

void Form1::Image1_MouseDown(std::int16_t, std::int16_t, float, float Y) {
    Dragging = true;
    DragStartY = nearestInt16(Y);
}

void Form1::Image1_MouseUp(std::int16_t, std::int16_t, float, float) {
    Dragging = false;
}

void Form1::Image1_MouseMove(std::int16_t Button, std::int16_t, float, float Y) {
    LabelStatus->setText(splitterHint.toString());
    if (Button != 1 || !Dragging)
        return;
    Image1->setTop(Image1->topTwips() + Y - float(DragStartY));
    followBarTop();
    correctPaneHeights();
}

} // namespace main_window
