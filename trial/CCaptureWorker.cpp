#include "trial/CCaptureWorker.h"

#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "trial/CapturePlan.h"

#include <QCoreApplication>

using Clock = std::chrono::steady_clock;

QString CCaptureWorker::readFailedText()
{
    return QCoreApplication::translate("CCaptureWorker",
                                       "读取波形数据过程中出错!可能是数据丢失或通信出现故障!");
}

// Everything the thread uses except the link, shared with the owner so that
// a worker still finishing its last exchange never outlives its data.
struct CCaptureWorker::State {
    CLinkport *link;
    std::uint8_t device;
    CaptureSetup setup;
    CaptureResult result;
    std::uint64_t generation = 0; // the connection the capture belongs to

    std::atomic<int> m_bRunning{0};

    std::mutex mutex; // guards listener and outcome
    CaptureListener *listener;
    CaptureOutcome outcome;
    template <typename Fn> void note(Fn change)
    {
        std::lock_guard lock(mutex);
        change(outcome);
    }
    void noteFailure(const CLinkError &e)
    {
        note([&e](CaptureOutcome &o) {
            o.failed = true;
            o.lastKind = e.kind();
            o.lastExceptionCode = e.exceptionCode();
        });
    }
    void progress(std::uint32_t done, std::int32_t total)
    {
        std::lock_guard lock(mutex);
        if (listener)
            listener->captureProgress(done, total);
    }
    // The run is over: how, and (unless stopped) the listener hears of it.
    void finish(CaptureOutcome::End how)
    {
        std::lock_guard lock(mutex);
        const bool stopped = m_bRunning.load() == 0;
        outcome.end = stopped ? CaptureOutcome::End::Stopped : how;
        m_bRunning = 0;
        if (!stopped && listener)
            listener->captureEnded();
    }
    // Whether the link still carries the connection the capture began on.
    bool sameConnection() const
    {
        return link->LinkGeneration() == generation && link->GetConnectStatus() != 0;
    }
    static bool connectionGone(const CLinkError &e)
    {
        return e.kind() == LinkErrorKind::PortClosed || e.kind() == LinkErrorKind::Io;
    }

    enum class Wait { Full, TimedOut, LinkEnded, Stopped };
    Wait WaitForCapture(int blocksTotal, const WorkerThread::Stop &stop);
    enum class Read { Read, Failed, LinkEnded };
    Read readBlock(int channel, const capture::Block &b);
    // The run from the wait to the last block; how it ended.
    CaptureOutcome::End Capture(const WorkerThread::Stop &stop);
};

std::array<SelectorWrite, 6> CCaptureWorker::SelectorWrites(std::uint16_t channels,
                                                            const std::array<std::uint16_t, 4> &types,
                                                            std::int16_t interval)
{
    std::array<SelectorWrite, 6> w;
    w[0] = {drivereg::kCaptureChannels, static_cast<std::int16_t>(channels)};
    for (int k = 1; k <= 4; ++k)
        w[std::size_t(k)] = {drivereg::captureSignalRegister(k),
                             static_cast<std::int16_t>(types[std::size_t(k - 1)] & 0xFF)};
    w[5] = {drivereg::kCaptureInterval, interval};
    return w;
}

std::optional<SelectorRefusal> CCaptureWorker::WriteSelectors(CLinkport *link, std::uint8_t device,
                                                              std::uint16_t channels,
                                                              const std::array<std::uint16_t, 4> &types,
                                                              std::int16_t interval)
{
    if (!link)
        return std::nullopt;
    for (const SelectorWrite &w : SelectorWrites(channels, types, interval)) {
        try {
            // Values, not commands: a lost reply is written once more.
            linkretry::writeValue(*link, device, w.reg, w.value);
        } catch (const CLinkError &e) {
            return SelectorRefusal{w, e.kind(), e.exceptionCode()};
        }
    }
    return std::nullopt;
}

CCaptureWorker::CCaptureWorker(CLinkport *link, std::uint8_t device, const CaptureSetup &setup,
                               CaptureListener *listener)
    : m_state(std::make_shared<State>()), m_bRunning(m_state->m_bRunning)
{
    m_state->link = link;
    m_state->device = device;
    m_state->setup = setup;
    m_state->listener = listener;
    // The connection the drive was set up and armed on.
    m_state->generation = link ? link->LinkGeneration() : 0;
    CaptureResult &r = m_state->result;
    r.points = setup.points;
    r.types = setup.types;
    for (int ch = 0; ch < 4; ++ch) {
        if (setup.types[ch] == 0)
            continue;
        const bool isFloat = (setup.types[ch] >> 8) == 2;
        r.words[ch].assign(setup.points, isFloat ? capture::kMissingFloatWord : 0u);
        r.missing[ch].assign(setup.points, 1);
    }
}

CCaptureWorker::~CCaptureWorker()
{
    // The thread holds the link: it is never left behind. Every exchange
    // ends within the link's time-out, so it ends soon after the stop.
    stop();
    m_thread.join();
}

void CCaptureWorker::start()
{
    // Running from before the thread exists, so a stop right after the start
    // is never undone by the thread.
    m_bRunning = 1;
    m_thread.start([s = m_state](WorkerThread::Stop stop) { s->finish(s->Capture(stop)); });
}

void CCaptureWorker::stop()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_bRunning = 0;
        m_state->listener = nullptr;
    }
    m_thread.requestStop(); // cuts a pause between two reads of the count short
}

bool CCaptureWorker::finished() const { return m_thread.finished(); }

bool CCaptureWorker::join(std::chrono::milliseconds bound) { return m_thread.join(bound); }

bool CCaptureWorker::completed() const { return outcome().end == CaptureOutcome::End::Whole; }

CaptureOutcome CCaptureWorker::outcome() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->outcome;
}

const CaptureResult &CCaptureWorker::result() const { return m_state->result; }

int CCaptureWorker::samplesCounted() const { return outcome().counted; }

bool CCaptureWorker::countReadFailed() const { return outcome().countFailed; }

int CCaptureWorker::blocksRead() const { return outcome().blocksRead; }

CCaptureWorker::State::Wait CCaptureWorker::State::WaitForCapture(int blocksTotal,
                                                                  const WorkerThread::Stop &stop)
{
    const int n = setup.points;
    const auto start = Clock::now();
    while (Clock::now() - start < setup.waitLimit) {
        if (m_bRunning.load() == 0)
            return Wait::Stopped;
        if (!sameConnection())
            return Wait::LinkEnded;
        int count = -1;
        try {
            count = linkretry::readValue(*link, device, drivereg::kCaptureCount);
        } catch (const CLinkError &e) {
            noteFailure(e);
            if (connectionGone(e))
                return Wait::LinkEnded;
        }
        // A count that came over another connection is another drive's.
        if (link->LinkGeneration() != generation)
            return Wait::LinkEnded;
        note([count](CaptureOutcome &o) {
            o.countFailed = count < 0;
            if (count >= 0)
                o.counted = count;
        });
        if (count >= n)
            return Wait::Full;
        // A failed read tells nothing about the drive's progress.
        if (count >= 0)
            progress(static_cast<std::uint32_t>(std::int64_t(count) * blocksTotal / n), 2 * blocksTotal);
        stop.pause(setup.pollPeriod);
    }
    return m_bRunning.load() == 0 ? Wait::Stopped : Wait::TimedOut;
}

CCaptureWorker::State::Read CCaptureWorker::State::readBlock(int channel, const capture::Block &b)
{
    if (!sameConnection())
        return Read::LinkEnded;
    std::vector<std::uint8_t> reply;
    try {
        reply = linkretry::batchRead(*link, device, b.address, b.registers);
    } catch (const CLinkError &e) {
        noteFailure(e);
        return connectionGone(e) ? Read::LinkEnded : Read::Failed;
    }
    // The reply came over another connection (the port was reopened while
    // the request was repeated): another drive's memory, never placed.
    if (link->LinkGeneration() != generation)
        return Read::LinkEnded;
    // Exactly the block asked for: address, function and byte count, the
    // registers, the CRC. Anything else cannot be placed with certainty.
    if (capture::placeReply(reply, b, result.words[channel].data(), result.missing[channel].data(),
                            result.points))
        return Read::Read;
    noteFailure(CLinkError(LinkErrorKind::BadFrame, "reply does not fit the block"));
    return Read::Failed;
}

CaptureOutcome::End CCaptureWorker::State::Capture(const WorkerThread::Stop &stop)
{
    using End = CaptureOutcome::End;
    const int n = setup.points;
    int channels = 0;
    for (std::uint16_t t : setup.types)
        channels += t != 0;
    const int blocks = capture::blocksFor(n);
    const int total = channels * blocks;
    note([total](CaptureOutcome &o) { o.blocksTotal = total; });

    switch (WaitForCapture(total, stop)) {
    case Wait::Full: break;
    case Wait::TimedOut: return End::TimedOut;
    case Wait::LinkEnded: return End::LinkEnded;
    case Wait::Stopped: return End::Stopped;
    }
    note([](CaptureOutcome &o) { o.readingBegan = true; });
    int tried = 0, failed = 0;
    int k = 0; // recorded channels so far
    for (int ch = 0; ch < 4; ++ch) {
        if (setup.types[ch] == 0)
            continue;
        for (int b = 0; b < blocks; ++b) {
            if (m_bRunning.load() == 0)
                return End::Stopped;
            // A block that cannot be read keeps its place: the blocks after it
            // land at their own samples, and its samples stay marked missing.
            const Read r = readBlock(ch, capture::block(k, b, n));
            if (r == Read::LinkEnded)
                return End::LinkEnded;
            ++tried;
            failed += r == Read::Failed;
            note([tried, failed](CaptureOutcome &o) {
                o.blocksRead = tried - failed;
                o.blocksFailed = failed;
            });
            progress(static_cast<std::uint32_t>(total + tried), 2 * total);
        }
        ++k;
    }
    return failed == 0 ? End::Whole : End::Gaps;
}
