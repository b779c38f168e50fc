#pragma once
// Posted window messages: the one way a worker thread, the plot or a dialog
// tells another window something later, through the receiver's event queue.
// A message keeps its fixed number (WM_USER + n) and its two parameters; receivers
// override QObject::event (or customEvent) and dispatch on message().
//
// Header-only and Qt-only, so that the plot library and the program share the
// same event type without the plot depending on the program.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>

// ThreadSanitizer does not see into Qt (not built with it): the event queue's
// lock is Qt's own, inline in the library, so the hand-over of a posted
// message from a worker to the receiving thread is invisible to it, and
// everything the worker wrote before posting (the event itself, the results
// its receiver then reads) would look unordered with the receiver's reads.
// In a TSan build the post releases the event's address and the receiver's
// first look at it (messageOf, message(), ...) acquires it: the order the
// queue gives, told to TSan. The event is made with TSan not looking, so a
// reader that looks at its type before that (an application-wide event
// filter) is not taken for a race either; it is written once, here, and read
// only after the queue has handed it over.
#if defined(__SANITIZE_THREAD__)
#define AXTUNE_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define AXTUNE_TSAN_HANDOVER 1
#endif
#endif
#ifdef AXTUNE_TSAN_HANDOVER
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1;
constexpr unsigned HTCAPTION = 2;
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_PLOT_SHOWTEXT = WM_USER + 6;     // 0x406
constexpr unsigned WM_CHANNEL_COLOR = WM_USER + 7;     // 0x407
constexpr unsigned WM_CHILDDLG_CLOSED = WM_USER + 100; // 0x464
constexpr unsigned WM_PARAM_EDITED = WM_USER + 101;
constexpr unsigned WM_EDIT_FINISHED = WM_USER + 102;
constexpr unsigned WM_CAPTURE_DONE = WM_USER + 103;
constexpr unsigned WM_CAPTURE_PROGRESS = WM_USER + 104;
// The parameter window's one-by-one download: wParam the progress position.
constexpr unsigned WM_DOWNLOAD_PROGRESS = WM_USER + 110;
constexpr unsigned WM_DOWNLOAD_DONE = WM_USER + 111;

class CPostedMessage : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x400);

    CPostedMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(kType), m_nMsg(msg), m_wParam(wParam), m_lParam(lParam) {}

    unsigned message() const
    {
        received();
        return m_nMsg;
    }
    std::uintptr_t wParam() const
    {
        received();
        return m_wParam;
    }
    std::intptr_t lParam() const
    {
        received();
        return m_lParam;
    }

    // A message ready for the queue: made unseen by TSan and released for
    // its receiver (see above). Only postMessage makes one.
    static CPostedMessage *make(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
    {
#ifdef AXTUNE_TSAN_HANDOVER
        __tsan_ignore_thread_begin();
        auto *event = new CPostedMessage(msg, wParam, lParam);
        __tsan_ignore_thread_end();
        __tsan_release(event);
        return event;
#else
        return new CPostedMessage(msg, wParam, lParam);
#endif
    }

    // The message carried by an event, or 0 when it is no posted message.
    // Takes the hand-over before it reads the event's type: the event's
    // memory itself came from the sender's thread.
    static unsigned messageOf(const QEvent *e)
    {
        if (!e)
            return 0;
        received(e);
        return e->type() == kType ? static_cast<const CPostedMessage *>(e)->message() : 0;
    }

private:
    // The receiver's side: whatever the sender wrote before the post is seen.
    // Harmless on any other event (nothing was released at its address).
    static void received(const QEvent *e)
    {
#ifdef AXTUNE_TSAN_HANDOVER
        __tsan_acquire(const_cast<QEvent *>(e));
#else
        (void)e;
#endif
    }
    void received() const { received(this); }

    unsigned m_nMsg;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Queues the message for target; safe from any thread. A null target drops it.
inline void postMessage(QObject *target, unsigned msg, std::uintptr_t wParam = 0,
                        std::intptr_t lParam = 0)
{
    if (!target)
        return;
    QCoreApplication::postEvent(target, CPostedMessage::make(msg, wParam, lParam));
}
