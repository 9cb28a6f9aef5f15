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

TBounds PanelStatusBounds(int panelWidth, int storedWidth, const TPanelButton& leftButton,
                          const TPanelButton& rightButton, int margin) {
    const TBounds left = PlaceInPanel(leftButton, panelWidth, storedWidth);
    const TBounds right = PlaceInPanel(rightButton, panelWidth, storedWidth);
    const int from = left.Left + left.Width + margin;
    return {from, left.Top, std::max(0, right.Left - margin - from), left.Height};
}
