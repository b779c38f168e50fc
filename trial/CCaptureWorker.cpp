#include "trial/CCaptureWorker.h"

#include "linkport/CLinkport.h"
#include "trial/CapturePlan.h"

using Clock = std::chrono::steady_clock;

const QString CCaptureWorker::kReadFailedText =
    QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!");

// Everything the thread uses except the link, shared with the owner so that
// a worker still finishing its last exchange never outlives its data.
struct CCaptureWorker::State {
    CLinkport *link;
    std::uint8_t device;
    CaptureSetup setup;
    CaptureResult result;

    std::atomic<int> m_bRunning{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> completed{false};
    std::atomic<int> counted{-1};
    std::atomic<bool> countFailed{false};
    std::atomic<int> blocksRead{0};

    std::mutex mutex; // guards listener, asking and the waits below
    std::condition_variable wake;
    CaptureListener *listener;
    bool asking = false;

    // Sleeps for d unless the run is stopped first.
    void pause(std::chrono::milliseconds d)
    {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, d, [this] { return m_bRunning.load() == 0; });
    }
    void progress(std::uint32_t done, std::int32_t total)
    {
        std::lock_guard lock(mutex);
        if (listener)
            listener->captureProgress(done, total);
    }
    void done()
    {
        completed = true;
        std::lock_guard lock(mutex);
        if (listener)
            listener->captureDone();
    }
    // Tells the user and waits for the answer, or for a stop.
    void askFailure()
    {
        std::unique_lock lock(mutex);
        if (!listener || m_bRunning.load() == 0)
            return;
        asking = true;
        listener->captureFailed(kReadFailedText);
        wake.wait(lock, [this] { return !asking || m_bRunning.load() == 0; });
        asking = false;
    }

    std::int16_t WaitForCapture();
    bool readBlock(int channel, const capture::Block &b);
};

std::array<SelectorWrite, 6> CCaptureWorker::SelectorWrites(std::uint16_t channels,
                                                            const std::array<std::uint16_t, 4> &types,
                                                            std::int16_t interval)
{
    std::array<SelectorWrite, 6> w;
    w[0] = {capture::kRegChannels, static_cast<std::int16_t>(channels)};
    for (int k = 1; k <= 4; ++k)
        w[std::size_t(k)] = {static_cast<std::uint16_t>(capture::kRegChannels + k),
                             static_cast<std::int16_t>(types[std::size_t(k - 1)] & 0xFF)};
    w[5] = {capture::kRegInterval, interval};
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
            link->WriteRegister(device, w.reg, w.value);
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
    stop();
    if (m_thread.joinable()) {
        // Every exchange ends within the link's time-out, so the worker ends
        // soon after a stop; should it not, it keeps its own state alive.
        if (join(std::chrono::seconds(10)))
            return;
        m_thread.detach();
    }
}

void CCaptureWorker::start()
{
    // Running from before the thread exists, so a stop right after the start
    // is never undone by the thread.
    m_bRunning = 1;
    m_thread = std::thread(&CCaptureWorker::CaptureThread, m_state);
}

void CCaptureWorker::stop()
{
    std::lock_guard lock(m_state->mutex);
    m_bRunning = 0;
    m_state->listener = nullptr;
    m_state->wake.notify_all();
}

bool CCaptureWorker::finished() const { return m_state->ended.load(); }

bool CCaptureWorker::join(std::chrono::milliseconds bound)
{
    if (!m_thread.joinable())
        return true;
    const auto until = Clock::now() + bound;
    while (!m_state->ended.load()) {
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_thread.join();
    return true;
}

void CCaptureWorker::answerFailure()
{
    std::lock_guard lock(m_state->mutex);
    m_state->asking = false;
    m_state->wake.notify_all();
}

bool CCaptureWorker::completed() const { return m_state->completed.load(); }

const CaptureResult &CCaptureWorker::result() const { return m_state->result; }

int CCaptureWorker::samplesCounted() const { return m_state->counted.load(); }

bool CCaptureWorker::countReadFailed() const { return m_state->countFailed.load(); }

int CCaptureWorker::blocksRead() const { return m_state->blocksRead.load(); }

std::int16_t CCaptureWorker::State::WaitForCapture()
{
    const int n = setup.points;
    const auto start = Clock::now();
    std::int16_t last = 0;
    while (Clock::now() - start < setup.waitLimit) {
        last = link->ReadValue(device, capture::kRegCount);
        countFailed = last < 0;
        if (last >= 0)
            counted = last;
        if (last >= n)
            return last;
        // The port went away: every further read would fail at once. The
        // user hears of it once, and the run ends.
        if (last < 0 && link->LinkLost()) {
            askFailure();
            return last;
        }
        // A failed read (-1) tells nothing about the drive's progress.
        if (last >= 0)
            progress(static_cast<std::uint32_t>(last), n);
        if (m_bRunning.load() == 0)
            return 0;
        pause(setup.pollPeriod);
    }
    return last;
}

bool CCaptureWorker::State::readBlock(int channel, const capture::Block &b)
{
    std::vector<std::uint8_t> reply;
    try {
        reply = link->BatchRead(device, b.address, b.registers);
    } catch (const CLinkError &) {
        return false;
    }
    // Exactly the block asked for: address, function and byte count, the
    // registers, the CRC. Anything else cannot be placed with certainty.
    return capture::placeReply(reply, b, result.words[channel].data(),
                               result.missing[channel].data(), result.points);
}

void CCaptureWorker::CaptureThread(std::shared_ptr<State> s)
{
    const int n = s->setup.points;
    if (s->WaitForCapture() < n) {
        s->m_bRunning = 0;
        s->ended = true;
        return;
    }
    int channels = 0;
    for (std::uint16_t t : s->setup.types)
        channels += t != 0;
    const int blocks = capture::blocksFor(n);
    const int total = channels * blocks;
    int done = 0;
    int k = 0; // recorded channels so far
    for (int ch = 0; ch < 4; ++ch) {
        if (s->setup.types[ch] == 0)
            continue;
        for (int b = 0; b < blocks; ++b) {
            // A block that cannot be read keeps its place: the blocks after it
            // land at their own samples, and its samples stay marked missing.
            if (s->readBlock(ch, capture::block(k, b, n))) {
                ++done;
                s->blocksRead = done;
                s->progress(static_cast<std::uint32_t>(done & 0xFFFF), total & 0xFFFF);
            } else {
                s->askFailure();
                // Once the port has gone away no block can be read; one
                // failure is told, not one per block.
                if (s->link->LinkLost())
                    s->m_bRunning = 0;
            }
            if (s->m_bRunning.load() == 0) {
                s->ended = true;
                return;
            }
        }
        ++k;
    }
    s->done();
    s->ended = true;
}
