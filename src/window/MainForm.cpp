#include "window/MainForm.h"

#include <algorithm>

TBounds PlaceInPanel(const TPanelButton& button, int panelWidth, int storedWidth) {
    TBounds at = button.Bounds;
    if (button.Anchor == TPanelButton::akRight) at.Left += panelWidth - storedWidth;
    return at;
}

int PanelMinimumWidth(std::span<const TPanelButton> buttons, int storedWidth) {
    // Buttons of one anchor move together, so only the two groups can meet.
    int leftEnd = 0, rightExtent = 0;
    for (const TPanelButton& button : buttons) {
        const TBounds& b = button.Bounds;
        if (button.Anchor == TPanelButton::akLeft) leftEnd = std::max(leftEnd, b.Left + b.Width);
        else rightExtent = std::max(rightExtent, storedWidth - b.Left);
    }
    if (leftEnd == 0) return rightExtent + MainForm::PanelMargin;
    return leftEnd + MainForm::PanelMargin + (rightExtent == 0 ? 0 : rightExtent);
}

TBounds PanelStatusBounds(std::span<const TPanelButton> buttons, int panelWidth, int storedWidth, int margin) {
    int from = margin, to = panelWidth - margin, top = margin, height = 0;
    for (const TPanelButton& button : buttons) {
        const TBounds at = PlaceInPanel(button, panelWidth, storedWidth);
        if (button.Anchor == TPanelButton::akLeft) from = std::max(from, at.Left + at.Width + margin);
        else to = std::min(to, at.Left - margin);
        if (height == 0 || at.Top < top) top = at.Top;
        height = std::max(height, at.Height);
    }
    return {from, top, std::max(0, to - from), height};
}
