#include "ui/WindowMessage.h"

#include <QCoreApplication>

QEvent::Type TMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject* window, unsigned msg) {
    QCoreApplication::postEvent(window, new TMessageEvent(TMessage{msg}));
}
