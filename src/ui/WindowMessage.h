#pragma once
// Window messages: a message number with two parameters, posted to a window from
// any thread and handled later by that window on the main thread, in the order
// posted. Qt carries each one as a TMessageEvent.
//
// Posting needs the target to exist; a window drops what is still queued for it
// when it is destroyed. Callers guarantee that nobody posts to a destroyed window
// (the progress dialog outlives its job's thread).

#include <QEvent>

#include <cstdint>

class QObject;

constexpr unsigned WM_USER = 0x0400;

struct TMessage {
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message) : QEvent(EventType()), Message(message) {}
    static QEvent::Type EventType();

    TMessage Message;
};

// Queues the message for window; safe on any thread. Never waits.
void PostMessage(QObject* window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
