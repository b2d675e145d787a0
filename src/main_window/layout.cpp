// Keeping the panes, the bar and the status line in place as the window's size
// changes, dragging the bar, and the least sizes of the window and the panes.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "forms/text_pane.h"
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
    if (State() == forms::WindowState::Minimized)
        return;
    Text1->setWidth(ScaleWidth() - 2 * Text1->Left());
    Text2->setWidth(Text1->Width());
    LabelStatus->setWidth(Text1->Width());
    Image1->setLeft(Text1->Left());
    Image1->setWidth(Text1->Width());
    Image1->setTop(ScaleHeight() * Image1->Top() /
                   (Text1->Height() + (PaneTop + StatusStrip) + SplitterGap + Text2->Height()));
    FollowBarTop();
    LabelStatus->setTop(ScaleHeight() - LabelStatus->Height());
    // The size set here raises a nested pass at once; this one is then done.
    if (Height() < MinWindowHeight) {
        setEnabled(false);
        setHeight(MinWindowHeight);
        setEnabled(true);
        return;
    }
    if (Width() < MinWindowWidth) {
        setEnabled(false);
        setWidth(MinWindowWidth);
        setEnabled(true);
        return;
    }
    if (CorrectPaneHeights())
        return;
    RecordPlacement();
}

void Form1::FollowBarTop() {
    Text1->setHeight(Image1->Top() - PaneTop);
    Text2->setTop(Image1->Top() + SplitterGap);
    Text2->setHeight(ScaleHeight() - (Text1->Height() + PaneTop + StatusStrip + SplitterGap));
}

// One correction at a time; a drag that reaches a pane's least height ends.
bool Form1::CorrectPaneHeights() {
    if (Text1->Height() < MinPaneHeight) {
        Text1->setHeight(MinPaneHeight);
        Image1->setTop(Text1->Height() + PaneTop);
        Text2->setTop(Image1->Top() + SplitterGap);
        Text2->setHeight(ScaleHeight() - (Text1->Height() + PaneTop + StatusStrip + SplitterGap));
        Dragging = false;
        return true;
    }
    if (Text2->Height() < MinPaneHeight) {
        Text2->setHeight(MinPaneHeight);
        Text2->setTop(ScaleHeight() - (Text2->Height() + StatusStrip));
        Image1->setTop(Text2->Top() - SplitterGap);
        Text1->setHeight(ScaleHeight() - (Text2->Height() + PaneTop + StatusStrip + SplitterGap));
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
    Image1->setTop(Image1->Top() + Y - float(DragStartY));
    FollowBarTop();
    CorrectPaneHeights();
}

} // namespace main_window
