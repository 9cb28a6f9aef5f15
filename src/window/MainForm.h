#pragma once
// The stored main form, whatever toolkit draws it: its size, the button panel
// along its bottom, where each of the panel's buttons goes as the form is
// resized, and the smallest form in which no two of them overlap. No state;
// any thread.

#include <span>

// Left, top, width, height in pixels, as the form descriptions store them.
struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A button of the panel: its bounds in the panel at the stored width, and the
// edge whose distance it keeps when the panel is resized.
struct TPanelButton {
    enum TAnchor { akLeft, akRight };
    TBounds Bounds;
    TAnchor Anchor = akLeft;
};

namespace MainForm {
// A client area of 415 x 341, Panel1 the bottom 36 pixels of it, Memo1 the
// rest; "Read EKL" anchored to the panel's right edge, "Clear EKL" to its left.
inline constexpr int ClientWidth = 415, ClientHeight = 341;
inline constexpr int Panel1Height = 36;
// The space the buttons keep from the panel's edges, and from each other when
// the form is at its smallest.
inline constexpr int PanelMargin = 6;
inline constexpr TPanelButton btnReadEKL{{333, 6, 75, 25}, TPanelButton::akRight};
inline constexpr TPanelButton btnClearEKL{{6, 6, 75, 25}, TPanelButton::akLeft};
}  // namespace MainForm

// Where button goes in a panel panelWidth wide (stored at storedWidth), in the
// panel's coordinates.
TBounds PlaceInPanel(const TPanelButton& button, int panelWidth, int storedWidth = MainForm::ClientWidth);

// The narrowest panel in which no two of buttons overlap: the buttons that keep
// the left edge, then PanelMargin, then those that keep the right edge.
int PanelMinimumWidth(std::span<const TPanelButton> buttons, int storedWidth = MainForm::ClientWidth);

// The panel's status text at panelWidth: the space between the buttons that
// keep the left edge and those that keep the right edge, margin from each
// (none when they are closer), in the row of the buttons; a front end passes
// every button of its panel. One that draws at another scale passes the
// buttons and the margin scaled.
TBounds PanelStatusBounds(std::span<const TPanelButton> buttons, int panelWidth,
                          int storedWidth = MainForm::ClientWidth, int margin = MainForm::PanelMargin);
