#pragma once
// The worker of a high-rate capture: it waits until the drive has filled its
// capture memory, reads the memory back in blocks and leaves per-channel
// sample words for its owner. It touches no widget and never waits for its
// owner: it reports through a listener (the window posts what it hears to
// itself) and leaves how the run ended in its outcome, which the owner tells
// the user once. Plain code, so the command-line tool can drive it too.
//
// A capture belongs to the drive that recorded it and the connection it was
// armed on: every exchange is checked against the link's generation taken
// when the worker was made, so a port that went away, was closed, went
// offline or was reopened (even at the same path, perhaps to another drive)
// ends the run. What was read before stays; the rest stays missing.
//
// Reads go through the link's retry rule: a lost or garbled reply of the
// count or of a block is read once more before the block counts as failed.
// A failed block keeps its place and the read-back goes on with the next.

#include "common/WorkerThread.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CLinkport;
enum class LinkErrorKind;

// What the worker tells its owner. Called on the worker's thread; neither
// call may wait for the user.
class CaptureListener {
public:
    virtual ~CaptureListener() = default;
    // The whole run on one scale, done of total: the recording fills the
    // first half (the drive's sample count), the read-back the second (the
    // blocks tried, read or not).
    virtual void captureProgress(std::uint32_t done, std::int32_t total) = 0;
    // The run ended by itself, however (see CCaptureWorker::outcome()); once
    // per run, never after stop().
    virtual void captureEnded() = 0;
};

// How a run went, as far as it has come.
struct CaptureOutcome {
    enum class End {
        Running,   // not ended yet
        Whole,     // every block read back
        Gaps,      // read back to the end, some blocks not delivered
        LinkEnded, // the connection ended (port gone, closed, offline or reopened)
        TimedOut,  // the drive did not fill its memory within the wait limit
        Stopped,   // the owner stopped it
    };
    End end = End::Running;
    int counted = -1;         // the drive's latest sample count, -1 before any was read
    bool countFailed = false; // the latest read of the count failed
    bool readingBegan = false;
    int blocksTotal = 0;
    int blocksRead = 0;
    int blocksFailed = 0; // tried and not delivered
    // The last failed exchange (a block, or the count), for the message.
    bool failed = false;
    LinkErrorKind lastKind{};
    int lastExceptionCode = 0;
};

struct CaptureSetup {
    std::array<std::uint16_t, 4> types{}; // signal type codes of CH1..CH4, 0 = not recorded
    int points = 0;                       // samples per channel, as the buffers are made
    std::chrono::milliseconds waitLimit{120000}; // the drive's time to fill its memory
    std::chrono::milliseconds pollPeriod{100};   // between two reads of the sample count
};

// The capture of CH1..CH4: points words for each recorded channel (empty
// for the others), and for each sample whether the drive delivered it.
struct CaptureResult {
    int points = 0;
    std::array<std::uint16_t, 4> types{}; // what each channel recorded
    std::array<std::vector<std::uint32_t>, 4> words;
    std::array<std::vector<std::uint8_t>, 4> missing; // 1: no data for that sample
};

// One register of the capture's set-up and the value it takes.
struct SelectorWrite {
    std::uint16_t reg = 0;
    std::int16_t value = 0;
};

// A set-up write the drive did not take, and why.
struct SelectorRefusal {
    SelectorWrite write;
    LinkErrorKind kind;
    int exceptionCode = 0; // the drive's code for LinkErrorKind::Exception
};

class CCaptureWorker {
public:
    // What a capture whose read failed tells, in the windows' language.
    static QString readFailedText();

    // What the drive is to record, in the order it is written: 9801 the
    // channel count, 9802..9805 the signal numbers of CH1..CH4, 9806 the
    // interval.
    static std::array<SelectorWrite, 6> SelectorWrites(std::uint16_t channels,
                                                       const std::array<std::uint16_t, 4> &types,
                                                       std::int16_t interval);
    // Writes them in order and stops at the first one the drive did not take
    // (refused, or no reply): that one, or nothing when every write was
    // taken. Without a link nothing is written.
    static std::optional<SelectorRefusal> WriteSelectors(CLinkport *link, std::uint8_t device,
                                                       std::uint16_t channels,
                                                       const std::array<std::uint16_t, 4> &types,
                                                       std::int16_t interval);

    CCaptureWorker(CLinkport *link, std::uint8_t device, const CaptureSetup &setup,
                   CaptureListener *listener);
    // Stops the worker and waits for its thread to end, however long its
    // last exchange takes (it holds the link, so it is never left behind).
    ~CCaptureWorker();
    CCaptureWorker(const CCaptureWorker &) = delete;
    CCaptureWorker &operator=(const CCaptureWorker &) = delete;

    void start();
    // Asks the worker to end at its next check; the listener is not called
    // after this returns.
    void stop();
    // Whether the worker's thread has run to its end.
    bool finished() const;
    // Joins the thread if it ends within bound; false when it is still busy.
    bool join(std::chrono::milliseconds bound);
    // Whether the worker still counts as running (cleared by stop and by
    // every end of the run).
    bool running() const { return m_bRunning.load() != 0; }

    // Whether the whole capture has been read back.
    bool completed() const;
    // How the run went so far; final once captureEnded() was called or the
    // worker finished.
    CaptureOutcome outcome() const;
    // How far it came: the drive's latest sample count (-1 before any read of
    // it succeeded), whether the latest read of the count failed, and the
    // blocks of the capture memory read so far.
    int samplesCounted() const;
    bool countReadFailed() const;
    int blocksRead() const;
    // The samples read back, the missing ones marked; to be read once the
    // worker finished or captureEnded() was heard.
    const CaptureResult &result() const;

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::atomic<int> &m_bRunning;
    WorkerThread m_thread;
};
