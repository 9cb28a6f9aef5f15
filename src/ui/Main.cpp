#include "ui/Main.h"

#include <QMessageBox>

#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/QtText.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "window/WindowRules.h"

namespace {
constexpr int ReadButtonRightGap = 415 - 333 - 75;  // from the stored layout
}

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Memo1->setFont(FormFont("Courier New", 13, false, QFont::TypeWriter));
    connect(btnReadEKL, &QPushButton::clicked, this, [this] { HandleExceptions([this] { btnReadEKLClick(btnReadEKL); }); });
    connect(btnClearEKL, &QPushButton::clicked, this, [this] { HandleExceptions([this] { btnClearEKLClick(btnClearEKL); }); });
    for (QPushButton* button : {btnReadEKL, btnClearEKL}) PressOnEnter(*button);
    // Small enough for any screen, never so small that the buttons overlap:
    // "Clear EKL", a gap as wide as its margin, "Read EKL" and its right gap;
    // the button panel and one line of text.
    setMinimumSize(btnClearEKL->x() * 2 + btnClearEKL->width() + btnReadEKL->width() + ReadButtonRightGap,
                   Panel1->height() + Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth());
}

void TfmMain::btnReadEKLClick(QObject*) {
    TEcrReadEKLThread thread;
    RunEcrThread(thread, "Read EKL from ECR 1");
    FillMemo(thread.Lines);
}

void TfmMain::FillMemo(const TStringList& lines) { Memo1->setPlainText(MemoFillText(lines)); }

void TfmMain::btnClearEKLClick(QObject*) {
    if (!ConfirmClear()) return;
    RunEcrThreadClass(&EcrThreadClass<TEcrClearEKLThread>, "Clear EKL - ECR 1");
}

bool ConfirmClear() {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), DisplayText(ClearQuestion),
                    QMessageBox::Yes | QMessageBox::No, TApplication::MainForm());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // a stray Enter or Space keeps the journal
    return box.exec() == QMessageBox::Yes;
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    AlignBottom(*Panel1);
    AlignClient(*Memo1, Panel1->height());
    AnchorRight(*btnReadEKL, ReadButtonRightGap);
}

QString MemoText(const TStringList& lines) { return DisplayText(lines, {.Line = u"\n"}); }

QString MemoFillText(const TStringList& lines) {
    // A paragraph per line costs the document far more than the text itself.
    // U+2028 is QChar::LineSeparator: a break inside a block.
    return DisplayText(lines, {.Line = u"\u2028", .GroupSize = LinesPerBlock, .Group = u"\n"});
}
