#pragma once
// The program's main window: "Read EKL" reads the EKL of ECR 1 into Memo1,
// "Clear EKL" clears it. Each click runs its job under the progress dialog.
//
// Owns: its controls (Panel1, btnReadEKL, btnClearEKL, Memo1), through Qt's
// parent; a job only for the length of one click. Main thread only.

#include <QString>
#include <QWidget>

#include "platform/StringList.h"
#include "ui_Main.h"

class TfmMain : public QWidget, public Ui::fmMain {
public:
    explicit TfmMain(QWidget* parent = nullptr);

    void btnReadEKLClick(QObject* Sender);
    void btnClearEKLClick(QObject* Sender);
    // Replaces Memo1's whole text with lines (what a finished read shows).
    void FillMemo(const TStringList& lines);

protected:
    void resizeEvent(QResizeEvent* e) override;
};

// The main window, once the start-up has created it.
extern TfmMain* fmMain;

// What Memo1 shows for lines: their text form, decoded from CP1251.
QString MemoText(const TStringList& lines);
