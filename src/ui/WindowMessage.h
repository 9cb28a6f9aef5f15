#pragma once
// Window messages: a message number, posted to a window from any thread and
// handled later by that window on the main thread, in the order posted. Qt
// carries each one as a TMessageEvent. The system's messages carry no
// parameters, so neither does TMessage.
//
// Posting needs the target to exist; a window drops what is still queued for it
// when it is destroyed. Callers guarantee that nobody posts to a destroyed window
// (the progress dialog outlives its job's thread).

#include <QEvent>

class QObject;

constexpr unsigned WM_USER = 0x0400;

struct TMessage {
    unsigned Msg = 0;
};

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message) : QEvent(EventType()), Message(message) {}
    static QEvent::Type EventType();

    TMessage Message;
};

// Queues the message for window; safe on any thread. Never waits.
void PostMessage(QObject* window, unsigned msg);
