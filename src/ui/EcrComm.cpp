#include "ui/EcrComm.h"

#include <QShowEvent>
#include <QStyle>

#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/DisplayText.h"
#include "ui/FormLayout.h"

TfmEcrComm::TfmEcrComm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // System menu and close box only: no minimise, maximise or help button; a
    // fixed size, so no resize either.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Label1->setFont(FormFont("MS Sans Serif", 13, true, QFont::SansSerif));
    Label1->adjustSize();  // a label sizes itself to its caption
    eStat->setFont(FormFont("MS Sans Serif", 13, true, QFont::SansSerif));
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    PressOnEnter(*btnCancel);
    FPaintTimer.setSingleShot(true);
    connect(&FPaintTimer, &QTimer::timeout, this, [this] {
        if (FPace.Pending()) PaintStatus();
    });
    FormCreate(this);
}

void TfmEcrComm::FormCreate(QObject*) { Thread = nullptr; }

void TfmEcrComm::FormShow(QObject*) {
    if (Thread) {
        Thread->OnDone = [this](TObject* sender) { ThreadDone(sender); };
        Thread->OnStatus = [this](TEcrBaseThread* sender, const std::string& text) { ThreadStatus(sender, text); };
        Thread->Resume();
    } else {
        PostMessage(this, WM_ECRDONE, 0, 0);
    }
}

void TfmEcrComm::FormCloseQuery(QObject*, bool&) {
    if (!Thread || Thread->Done()) return;
    Thread->Stop();
    Thread->WaitFor();
    // A cancelled job reports nothing: its failure is only the closed connection.
    Thread->FatalError.reset();
}

void TfmEcrComm::ThreadDone(TObject*) { PostMessage(this, WM_ECRDONE, 0, 0); }

void TfmEcrComm::ThreadStatus(TEcrBaseThread*, const std::string& Text) {
    const auto wait = FPace.Take(Text, std::chrono::steady_clock::now());
    if (wait == wait.zero()) PaintStatus();
    else if (!FPaintTimer.isActive()) FPaintTimer.start(wait);
}

void TfmEcrComm::PaintStatus() {
    FPaintTimer.stop();
    eStat->setText(DisplayText(FPace.Paint(std::chrono::steady_clock::now())));
    // Painted at once: a deferred update waits for a frame of the event loop,
    // which a worker that reports a status per request keeps busy.
    eStat->repaint();
}

void TfmEcrComm::WMEcrDone(TMessage&) { close(); }

void TfmEcrComm::done(int result) {
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) return;
    if (FPace.Pending()) PaintStatus();  // the last status is on screen when the dialog goes
    QDialog::done(result);
}

bool TfmEcrComm::event(QEvent* e) {
    if (e->type() != TMessageEvent::EventType()) return QDialog::event(e);
    TMessage& message = static_cast<TMessageEvent*>(e)->Message;
    if (message.Msg == WM_ECRDONE) WMEcrDone(message);
    return true;
}

void TfmEcrComm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || FShown) return;
    FShown = true;
    // Centred over the main form, when there is one.
    if (const QWidget* main = TApplication::MainForm(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    FormShow(this);
}

void TfmEcrComm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    AlignBottom(*Panel1);
}

void RunEcrThread(TEcrBaseThread& Thread, const std::string& Caption) {
    TfmEcrComm dialog;
    dialog.setWindowTitle(DisplayText(Caption));
    dialog.Thread = &Thread;
    dialog.exec();
    // Qt ends every modal loop when the application quits, without a close
    // query; stop the job then as Cancel would, instead of waiting for a server
    // that may never answer.
    if (!Thread.Done()) {
        bool canClose = true;
        dialog.FormCloseQuery(&dialog, canClose);
    }
    Thread.WaitFor();
    if (Thread.FatalError) throw Exception(*Thread.FatalError);
}

void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption) {
    const std::unique_ptr<TEcrBaseThread> thread = ThreadClass();
    RunEcrThread(*thread, Caption);
}
