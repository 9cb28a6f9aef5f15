#include "ui/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <atomic>

#include "platform/Exception.h"
#include "platform/Thread.h"
#include "ui/DisplayText.h"

namespace {

// Lives on the main thread; each wake event makes it serve the queue.
class SynchronizePump : public QObject {
public:
    static QEvent::Type WakeType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != WakeType()) return QObject::event(e);
        CheckSynchronize();
        return true;
    }
};

// Read by workers in the wake hook, written by the main thread only while no
// worker runs (TApplication's lifetime encloses every job).
std::atomic<SynchronizePump*> pump{nullptr};
QPointer<QWidget> mainForm;  // main thread only

void WakeMainThread() {
    if (SynchronizePump* p = pump.load(std::memory_order_acquire))
        QCoreApplication::postEvent(p, new QEvent(SynchronizePump::WakeType()));
}

}  // namespace

TApplication::TApplication() {
    pump.store(new SynchronizePump, std::memory_order_release);
    SetSynchronizeWakeHook(&WakeMainThread);
}

TApplication::~TApplication() {
    SetSynchronizeWakeHook(nullptr);
    delete pump.exchange(nullptr);
}

QWidget* TApplication::MainForm() { return mainForm; }
void TApplication::SetMainForm(QWidget* form) { mainForm = form; }

QString DefaultTitle(QString fileName) {
    fileName = fileName.section('.', 0, 0);
    return fileName.left(1) + fileName.mid(1).toLower();
}

QString ApplicationTitle() {
    return DefaultTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString ExceptionBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return DisplayText(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    ExceptionBoxText(own ? std::string_view(own->Message()) : std::string_view(e.what())),
                    QMessageBox::Ok, TApplication::MainForm());
    box.exec();
}
