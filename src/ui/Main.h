#pragma once
// The program's main window: "Read EKL" reads the EKL of ECR 1 into Memo1,
// "Clear EKL" clears it once the operator said yes. Each click runs its job
// under the progress dialog.
//
// Owns: its controls (Panel1, btnReadEKL, btnClearEKL, Memo1), through Qt's
// parent; a job only for the length of one click. Main thread only.

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/StringList.h"
#include "window/MainForm.h"
#include "ui_Main.h"

class TfmMain : public QWidget, public Ui::fmMain {
public:
    explicit TfmMain(QWidget* parent = nullptr);

    void btnReadEKLClick(QObject* Sender);
    void btnClearEKLClick(QObject* Sender);
    // Replaces Memo1's whole text with lines (what a finished read shows).
    void FillMemo(const TStringList& lines);

    // Each button of Panel1 with its place in the stored form.
    std::vector<std::pair<QPushButton*, TPanelButton>> PanelButtons() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Layout();
};

// Asks ClearQuestion in a modal box with Yes and No, No being the default (also
// Esc and the close box); whether the answer was Yes.
bool ConfirmClear();

// The text of lines as Memo1 gives it back: their text form decoded from
// CP1251, each line followed by a line break.
QString MemoText(const TStringList& lines);
// The same text as FillMemo hands it to Memo1: inside each group of
// LinesPerBlock lines the breaks are line separators, so the memo builds one
// block per group instead of one per line; it reads back as MemoText.
QString MemoFillText(const TStringList& lines);
inline constexpr std::size_t LinesPerBlock = 64;
