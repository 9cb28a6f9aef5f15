#pragma once
// Acts on a modal window from inside its modal loop: a timer on the main thread
// looks for the active modal widget of the wanted class (and, when given, the
// wanted kind: accept returns true) and, once it is shown, runs the action on it. A window that never shows fails the test and closes
// whatever modal window is up, so a broken dialog cannot hang the suite.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Ends the watch when it goes out of scope, whether the window came or not.
class ModalWatch {
public:
    explicit ModalWatch(QTimer* timer) : FTimer(timer) {}
    ~ModalWatch() { delete FTimer.data(); }
    ModalWatch(ModalWatch&& other) noexcept : FTimer(other.FTimer) { other.FTimer = nullptr; }

private:
    QPointer<QTimer> FTimer;
};

template <class W>
[[nodiscard]] ModalWatch WhenModal(std::function<void(W&)> action,
                                   std::chrono::milliseconds bound = std::chrono::seconds(20),
                                   std::function<bool(W&)> accept = nullptr) {
    auto* timer = new QTimer;
    const auto until = std::chrono::steady_clock::now() + bound;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action), accept = std::move(accept), until] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible() && (!accept || accept(*w))) {
            timer->stop();
            timer->deleteLater();
            action(*w);
        } else if (std::chrono::steady_clock::now() > until) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected modal window did not show";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
        }
    });
    timer->start(1);
    return ModalWatch(timer);
}

// Serves the main thread's queues until done() holds, at most bound; false then.
inline bool ProcessUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
