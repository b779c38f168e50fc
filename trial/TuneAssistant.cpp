#include "trial/TuneAssistant.h"

#include "common/PostedMessage.h"
#include "trial/TuneEngine.h"

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <mutex>

namespace tune {

namespace {
// The worker has news queued for the assistant's thread.
constexpr unsigned WM_TUNE_NEWS = WM_USER + 120;
} // namespace

QString verdictText(Verdict v)
{
    switch (v) {
    case Verdict::Sound: return QCoreApplication::translate("TuneAssistant", "合格");
    case Verdict::Overshoot: return QCoreApplication::translate("TuneAssistant", "超调过大");
    case Verdict::Ringing: return QCoreApplication::translate("TuneAssistant", "振荡");
    case Verdict::Resonance: return QCoreApplication::translate("TuneAssistant", "共振, 设陷波器");
    case Verdict::NoFigures: return QCoreApplication::translate("TuneAssistant", "无结果");
    }
    return QString();
}

// The worker's side and the hand-over: news goes into a queue under a mutex
// and a posted message wakes the assistant's thread, which takes the queue
// and emits. The worker never waits for the assistant.
struct TuneAssistant::Engine : QObject, TuneNews {
    explicit Engine(TuneAssistant *owner, CLinkport *l) : assistant(owner), link(l) {}

    void post(std::function<void(TuneAssistant &)> news)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(news));
        }
        postMessage(this, WM_TUNE_NEWS);
    }
    void customEvent(QEvent *e) override
    {
        if (CPostedMessage::messageOf(e) != WM_TUNE_NEWS)
            return;
        std::deque<std::function<void(TuneAssistant &)>> taken;
        {
            std::lock_guard lock(mutex);
            taken.swap(queue);
        }
        for (auto &news : taken)
            news(*assistant);
    }

    // Writes values on the worker (the link may be slow); written() reports.
    bool write(const std::map<std::uint16_t, std::int16_t> &values)
    {
        if (busy || !link || !collectWorker())
            return false;
        busy = true;
        return worker.start([this, values, original = originals, proposed = proposal](WorkerThread::Stop stop) {
            const WriteOutcome out = writeValues(link, device, values, stop, kept, original, proposed);
            post([this, out](TuneAssistant &a) {
                busy = false;
                emit a.written(out);
            });
        });
    }

    // Not busy: the last body has posted its end and returns at once; its
    // thread is collected before the next start.
    bool collectWorker() { return worker.join(std::chrono::seconds(5)); }

    void phase(const QString &text) override
    {
        post([text](TuneAssistant &a) { emit a.phase(text); });
    }
    void runDone(const TuneRun &row) override
    {
        post([row](TuneAssistant &a) { emit a.runDone(row); });
    }
    void spectrum(const TuneSpectrum &s) override
    {
        post([s](TuneAssistant &a) { emit a.spectrum(s); });
    }

    TuneAssistant *assistant;
    CLinkport *link;
    std::mutex mutex;
    std::deque<std::function<void(TuneAssistant &)>> queue; // guarded by mutex
    // The assistant's thread owns these between runs; a run's worker writes
    // originals and proposal, which the assistant reads only after its end
    // (handed over through the queue).
    TuneResult result;
    std::map<std::uint16_t, std::int16_t> originals, proposal;
    // The drive they belong to: the worker's alone (a run or a write sets
    // it; the next one starts after that worker was joined).
    KeptDrive kept;
    std::uint8_t device = 1;
    bool busy = false; // a run or write is under way (assistant's thread)
    WorkerThread worker; // last: stopped and joined before the rest goes
};

TuneAssistant::TuneAssistant(CLinkport *link, QObject *parent)
    : QObject(parent), m_engine(std::make_shared<Engine>(this, link))
{
    qRegisterMetaType<tune::TuneRun>();
    qRegisterMetaType<tune::TuneSpectrum>();
    qRegisterMetaType<tune::TuneResult>();
    qRegisterMetaType<tune::WriteOutcome>();
}

TuneAssistant::~TuneAssistant()
{
    // The run stops the motor and writes the originals back before it ends.
    m_engine->worker.requestStop();
    m_engine->worker.join();
}

bool TuneAssistant::start(const TuneOptions &options)
{
    Engine &e = *m_engine;
    if (e.busy || !e.link || !e.collectWorker())
        return false;
    e.busy = true;
    e.device = options.device;
    return e.worker.start([&e, options](WorkerThread::Stop stop) {
        std::map<std::uint16_t, std::int16_t> originals, proposal;
        TuneResult r = runTune(e.link, options, stop, e, originals, proposal, e.kept);
        e.post([r, originals, proposal](TuneAssistant &a) {
            Engine &en = *a.m_engine;
            en.result = r;
            en.originals = originals;
            en.proposal = proposal;
            en.busy = false;
            emit a.finished(r);
        });
    });
}

void TuneAssistant::cancel() { m_engine->worker.requestStop(); }

bool TuneAssistant::running() const { return m_engine->busy; }

const TuneResult &TuneAssistant::result() const { return m_engine->result; }

bool TuneAssistant::apply()
{
    return !m_engine->proposal.empty() && m_engine->write(m_engine->proposal);
}

bool TuneAssistant::restoreOriginals()
{
    return !m_engine->originals.empty() && m_engine->write(m_engine->originals);
}

} // namespace tune
