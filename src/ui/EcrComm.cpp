#include "ui/EcrComm.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QStyle>

#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/FormLayout.h"
#include "ui/QtText.h"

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
    connect(&FPaintTimer, &QTimer::timeout, this, [this] { Runner.TimerFired(); });
    FWaitTimer.setSingleShot(true);
    connect(&FWaitTimer, &QTimer::timeout, this, [this] { Runner.WaitTimerFired(); });
}

QEvent::Type TfmEcrComm::EcrDoneEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TfmEcrComm::FormShow(QObject*) { Runner.Start(Thread); }

void TfmEcrComm::FormCloseQuery(QObject*) { Runner.Close(Thread); }

// postEvent is safe on any thread; the dialog outlives its job's thread, and
// Qt drops what is still queued for it when it goes.
void TfmEcrComm::PostDone() { QCoreApplication::postEvent(this, new QEvent(EcrDoneEvent())); }

void TfmEcrComm::PaintStatus(const std::string& text) {
    eStat->setText(DisplayText(text));
    // Painted at once: a deferred update waits for a frame of the event loop,
    // which a worker that reports a status per request keeps busy.
    eStat->repaint();
}

void TfmEcrComm::StartTimer(std::chrono::milliseconds wait) { FPaintTimer.start(wait); }

void TfmEcrComm::PaintWait(const std::string& text) {
    lblWait->setText(DisplayText(text));
    lblWait->repaint();
}

void TfmEcrComm::StartWaitTimer(std::chrono::milliseconds wait) { FWaitTimer.start(wait); }

void TfmEcrComm::EcrDone() { close(); }

void TfmEcrComm::done(int result) {
    FormCloseQuery(this);
    QDialog::done(result);
}

bool TfmEcrComm::event(QEvent* e) {
    if (e->type() != EcrDoneEvent()) return QDialog::event(e);
    EcrDone();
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
    dialog.Runner.Finish(Thread);
}

void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption) {
    const std::unique_ptr<TEcrBaseThread> thread = ThreadClass();
    RunEcrThread(*thread, Caption);
}
