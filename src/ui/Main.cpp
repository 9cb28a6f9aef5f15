#include "ui/Main.h"

#include <QMessageBox>

#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/QtText.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "window/MainForm.h"
#include "window/WindowRules.h"

namespace {

QRect Rect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr, QWidget* parent) : QWidget(parent), FState(ecr) {
    setupUi(this);
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Memo1->setFont(FormFont("Courier New", 13, false, QFont::TypeWriter));
    connect(btnReadEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnReadEKLClick(btnReadEKL); }, ShowException); });
    connect(btnClearEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnClearEKLClick(btnClearEKL); }, ShowException); });
    // The stored form of window/MainForm.
    Panel1->setGeometry(0, MainForm::ClientHeight - MainForm::Panel1Height, MainForm::ClientWidth,
                        MainForm::Panel1Height);
    std::vector<TPanelButton> stored;
    for (const auto& [button, place] : PanelButtons()) {
        PressOnEnter(*button);
        stored.push_back(place);
    }
    resize(MainForm::ClientWidth, MainForm::ClientHeight);
    Layout();
    // Small enough for any screen, never so small that the buttons overlap; the
    // button panel and one line of text.
    setMinimumSize(PanelMinimumWidth(stored),
                   Panel1->height() + Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth());
}

std::vector<std::pair<QPushButton*, TPanelButton>> TfmMain::PanelButtons() const {
    return {{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}};
}

void TfmMain::btnReadEKLClick(QObject*) {
    TEcrReadEKLThread thread;
    thread.Ecr = FState.Ecr();
    try {
        RunEcrThread(thread, FState.ReadCaption());
    } catch (const std::exception&) {
        FState.ReadEnded(TReadEnd::Failed);
        ShowStatus();
        throw;
    }
    // A job stopped before its end was cancelled: what it read is a part.
    FState.ReadEnded(thread.Terminated() ? TReadEnd::Cancelled : TReadEnd::Whole, thread.Lines.Count());
    FillMemo(thread.Lines);
    ShowStatus();
}

void TfmMain::ShowStatus() { lblStatus->setText(DisplayText(FState.Status())); }

void TfmMain::FillMemo(const TStringList& lines) { Memo1->setPlainText(MemoFillText(lines)); }

void TfmMain::btnClearEKLClick(QObject*) {
    if (!ConfirmClear(FState.ClearQuestion())) return;
    TEcrClearEKLThread thread;
    thread.Ecr = FState.Ecr();
    RunEcrThread(thread, FState.ClearCaption());
    if (thread.Terminated()) return;  // may or may not have cleared: nothing to say for sure
    FState.Cleared();
    ShowStatus();
}

bool ConfirmClear(const std::string& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), DisplayText(question),
                    QMessageBox::Yes | QMessageBox::No, TApplication::MainForm());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // a stray Enter or Space keeps the journal
    return box.exec() == QMessageBox::Yes;
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Layout();
}

void TfmMain::Layout() {
    AlignBottom(*Panel1);
    AlignClient(*Memo1, Panel1->height());
    for (const auto& [button, place] : PanelButtons()) button->setGeometry(Rect(PlaceInPanel(place, width())));
    lblStatus->setGeometry(Rect(PanelStatusBounds(width())));
}

QString MemoText(const TStringList& lines) { return DisplayText(lines, {.Line = u"\n"}); }

QString MemoFillText(const TStringList& lines) {
    // A paragraph per line costs the document far more than the text itself.
    // U+2028 is QChar::LineSeparator: a break inside a block.
    return DisplayText(lines, {.Line = u"\u2028", .GroupSize = LinesPerBlock, .Group = u"\n"});
}
