#include "window/MainForm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Overlap(const TBounds& a, const TBounds& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

using B = TPanelButton;
const std::vector<std::vector<TPanelButton>> Panels = {
    {MainForm::btnReadEKL, MainForm::btnClearEKL},  // the form as stored
    {MainForm::btnReadEKL, MainForm::btnClearEKL, {{87, 6, 75, 25}, B::akLeft}},  // a third beside "Clear EKL"
    {MainForm::btnReadEKL, MainForm::btnClearEKL, {{252, 6, 75, 25}, B::akRight}},  // one beside "Read EKL"
    {{{6, 6, 75, 25}, B::akLeft}, {{87, 6, 120, 25}, B::akLeft}},  // left only
    {{{300, 6, 109, 25}, B::akRight}},  // right only
};

}  // namespace

TEST(MainForm, AtItsMinimumWidthNoTwoButtonsOfThePanelOverlapNorLeaveIt) {
    for (const auto& panel : Panels) {
        SCOPED_TRACE(panel.size());
        const int width = PanelMinimumWidth(panel);
        for (std::size_t i = 0; i < panel.size(); ++i) {
            const TBounds a = PlaceInPanel(panel[i], width);
            EXPECT_GE(a.Left, 0) << i;
            EXPECT_LE(a.Left + a.Width, width) << i;
            for (std::size_t j = i + 1; j < panel.size(); ++j)
                EXPECT_FALSE(Overlap(a, PlaceInPanel(panel[j], width))) << i << " and " << j;
        }
    }
    // The stored form's: "Clear EKL", a margin, "Read EKL" and its right gap.
    const TPanelButton stored[] = {MainForm::btnReadEKL, MainForm::btnClearEKL};
    EXPECT_EQ(PanelMinimumWidth(stored), 6 + 75 + 6 + 75 + 7);
}

TEST(MainForm, TheStatusStandsBetweenTheButtonsOfEitherEdgeWhateverTheyAre) {
    for (const auto& panel : Panels) {
        SCOPED_TRACE(panel.size());
        const int minimum = PanelMinimumWidth(panel);
        for (const int width : {minimum, minimum + 100, 600}) {
            const TBounds status = PanelStatusBounds(panel, width);
            EXPECT_GE(status.Left, 0) << width;
            EXPECT_LE(status.Left + status.Width, width) << width;
            EXPECT_EQ(status.Height, 25) << width;
            for (const TPanelButton& button : panel)
                EXPECT_FALSE(Overlap(status, PlaceInPanel(button, width))) << width;
        }
    }
    // The stored form's: a margin after "Clear EKL" to a margin before "Read EKL".
    const TBounds stored = PanelStatusBounds(Panels.front(), MainForm::ClientWidth);
    EXPECT_EQ(stored.Left, 6 + 75 + 6);
    EXPECT_EQ(stored.Left + stored.Width, 333 - 6);
    EXPECT_EQ(stored.Top, 6);
}

TEST(MainForm, RightAnchoredButtonsKeepTheirGapAndLeftOnesTheirPlace) {
    EXPECT_EQ(PlaceInPanel(MainForm::btnReadEKL, 600).Left, 600 - 7 - 75);
    EXPECT_EQ(PlaceInPanel(MainForm::btnClearEKL, 600).Left, 6);
    EXPECT_EQ(PlaceInPanel(MainForm::btnReadEKL, MainForm::ClientWidth).Left, 333);
}
