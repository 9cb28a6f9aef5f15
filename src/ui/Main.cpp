#include "ui/Main.h"

#include "jobs/EcrReadEKLThread.h"
#include "platform/CodePage.h"
#include "ui/Application.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"

TfmMain* fmMain = nullptr;

namespace {
constexpr int ReadButtonRightGap = 415 - 333 - 75;  // from the stored layout
}

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Memo1->setFont(FormFont("Courier New", 13, false, QFont::TypeWriter));
    connect(btnReadEKL, &QPushButton::clicked, this, [this] { HandleExceptions([this] { btnReadEKLClick(btnReadEKL); }); });
    connect(btnClearEKL, &QPushButton::clicked, this, [this] { HandleExceptions([this] { btnClearEKLClick(btnClearEKL); }); });
}

void TfmMain::btnReadEKLClick(QObject*) {
    TEcrReadEKLThread thread;
    RunEcrThread(thread, "Read EKL from ECR 1");
    FillMemo(thread.Lines);
}

void TfmMain::FillMemo(const TStringList& lines) { Memo1->setPlainText(MemoText(lines)); }

void TfmMain::btnClearEKLClick(QObject*) {
    RunEcrThreadClass(&EcrThreadClass<TEcrClearEKLThread>, "Clear EKL - ECR 1");
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    AlignBottom(*Panel1);
    AlignClient(*Memo1, Panel1->height());
    AnchorRight(*btnReadEKL, ReadButtonRightGap);
}

QString MemoText(const TStringList& lines) {
    // Qt's plain text breaks lines at LF alone.
    return QString::fromStdString(Cp1251ToUtf8(lines.Text())).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
