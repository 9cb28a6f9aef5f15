#include "ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSvgRenderer>
#include <QWidget>

#include <atomic>

#include "platform/Exception.h"
#include "platform/Thread.h"
#include "ui/QtText.h"
#include "window/WindowTexts.h"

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
    QApplication::setWindowIcon(ProgramIcon());
}

TApplication::~TApplication() {
    SetSynchronizeWakeHook(nullptr);
    delete pump.exchange(nullptr);
}

QWidget* TApplication::MainForm() { return mainForm; }
void TApplication::SetMainForm(QWidget* form) { mainForm = form; }

QIcon ProgramIcon() {
    // The resource lives in this static library; a program links it in only
    // when something names it.
    Q_INIT_RESOURCE(readekl);
    QSvgRenderer drawing(QStringLiteral(":/readekl.svg"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString DefaultTitle(const QString& fileName) {
    return QString::fromStdU16String(DefaultTitle(fileName.toStdU16String()));
}

QString ApplicationTitle() {
    return DefaultTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString ExceptionBoxText(std::string_view message) {
    return DisplayText(FailureBoxText(message)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    ExceptionBoxText(own ? std::string_view(own->Message()) : std::string_view(e.what())),
                    QMessageBox::Ok, TApplication::MainForm());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
