// soak_windows [SECONDS] [SEED] [HANGUP_S]: every window of the program open at once on
// a noisy line that hangs up about every HANGUP_S seconds (45 unless
// given), for SECONDS (600 unless given):
// captures in the trial run window, uploads and edits in the parameter
// window, the wave monitor polling, the alarm window reading. It counts the
// values shown or stored that are not the drive's (checked against the
// simulated drive's registers in this process, never over the link), the
// operations that do not end, and the message boxes; it prints progress
// lines and a last line with the counts, and exits with 1 when a wrong value
// or a stuck state was seen.
#include "AppFixture.h"
#include "SoakBoxes.h"
#include "SoakContext.h"
#include "SoakLine.h"
#include "SoakMonitors.h"
#include "SoakParams.h"
#include "SoakTally.h"
#include "SoakTrial.h"

#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "linkport/CLinkport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// What the watchdog knows: when the user-interface thread last ran its event
// loop, which step it is in, and the counts for a last line of its own.
struct Watch {
    std::atomic<std::int64_t> beat{0}; // ms since the start
    std::atomic<const char *> step{"start"};
    std::atomic<int> seconds{0}, wrong{0}, stuck{0}, boxes{0}, captures{0}, uploads{0};
};

std::int64_t msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// A program whose user-interface thread stops running its event loop for
// two minutes hangs: the soak says so and ends here, as it cannot go on.
void watchdog(Watch &w, Clock::time_point t0, std::chrono::seconds total, const std::atomic<bool> &done)
{
    constexpr std::int64_t kBlockedMs = 120000;
    while (!done) {
        std::this_thread::sleep_for(1s);
        const std::int64_t now = msSince(t0);
        const bool blocked = now - w.beat > kBlockedMs;
        const bool overdue = now > std::chrono::duration_cast<std::chrono::milliseconds>(total).count() + 900000;
        if (!blocked && !overdue)
            continue;
        std::printf("soak: %4lld s: stuck state: %s (in: %s)\n", static_cast<long long>(now / 1000),
                    blocked ? "the user-interface thread has not run its event loop for 120 s"
                            : "the soak has run 15 minutes beyond its time",
                    w.step.load());
        std::printf("soak: %lld s, wrong values: %d, stuck states: %d, boxes: %d, captures: %d, uploads: %d\n",
                    static_cast<long long>(now / 1000), w.wrong.load(), w.stuck.load() + 1, w.boxes.load(),
                    w.captures.load(), w.uploads.load());
        std::fflush(stdout);
        _exit(1);
    }
}

bool connectProgram(AppFixture &app, const QByteArray &path)
{
    CLinkport *link = app.frame()->m_pLinkport;
    link->SetReceiveTimeOut(200); // as the connection dialog sets it
    link->ConfigCom(path.constData(), "115200", "8", "ODD", "1");
    if (!link->OpenCom()) {
        std::printf("soak: the port does not open: %s\n", link->LastOpenError().c_str());
        return false;
    }
    link->SetCurrentUseMode(1);
    g_nDeviceNo = 1;
    g_strModel = QStringLiteral("KTA_X");
    app.frame()->EnableDriveCommands();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : std::random_device()();
    const int hangUpS = argc > 3 ? std::atoi(argv[3]) : 45;
    if (seconds <= 0 || hangUpS <= 0) {
        std::fprintf(stderr, "usage: soak_windows [SECONDS] [SEED] [HANGUP_S]\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path())) {
        std::fprintf(stderr, "soak: no working directory\n");
        return 2;
    }
    std::printf("soak: %d s, seed %u, faults --lost 0.05 --bad-crc 0.05 --exception 0.02, a hang-up about "
                "every %d s, in %s\n",
                seconds, seed, hangUpS, qPrintable(work.path()));

    SoakLine::Options options;
    options.faults.lostShare = 0.05;
    options.faults.badCrcShare = 0.05;
    options.faults.exceptionShare = 0.02;
    options.seed = seed;
    options.hangUpEvery = std::chrono::seconds(hangUpS);
    SoakLine line(QFile::encodeName(work.filePath(QStringLiteral("axdrive"))), options);
    std::string error;
    if (!line.start(&error)) {
        std::printf("soak: the simulator does not start: %s\n", error.c_str());
        return 2;
    }
    line.drive()->setAlarms(7, 0); // an alarm for the alarm window to show

    SoakTally tally;
    auto app = std::make_unique<AppFixture>();
    if (!app->started() ||
        !QFile::copy(QStringLiteral(AXTUNE_SAMPLE_DB), app->programDir() + QStringLiteral("/LumoDB.db")))
        return 2;
    auto boxes = std::make_unique<SoakBoxes>(); // after the fixture's own hooks
    // A box that comes while the port is lost is read for a while: the
    // drive comes back before it is answered, as when the adapter is
    // plugged in again with the box on the screen.
    CLinkport *link = app->frame()->m_pLinkport;
    boxes->readTime = [&line, link] {
        return link->LinkLost() || !line.drive()->isRunning() ? std::chrono::milliseconds(3000) : 0ms;
    };
    if (!connectProgram(*app, line.linkPath()))
        return 2;

    SoakContext cx{*app, line, tally, *boxes, {}};
    cx.shadow.takeAll(*line.drive());

    const auto t0 = Clock::now();
    Watch watch;
    std::atomic<bool> done{false};
    std::thread dog(watchdog, std::ref(watch), t0, std::chrono::seconds(seconds), std::cref(done));

    // The line's hang-ups, the progress lines and the watchdog's beat, on
    // the event loop whatever step runs.
    QTimer beat;
    int hangUps = 0, generation = line.generation();
    auto lastProgress = t0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        line.tick();
        if (line.hangUps() != hangUps)
            std::printf("soak: %4d s: the drive hangs up (%d)\n", tally.seconds(), hangUps = line.hangUps());
        if (line.generation() != generation)
            std::printf("soak: %4d s: a drive is back on the same path (%d)\n", tally.seconds(),
                        generation = line.generation());
        if (Clock::now() - lastProgress >= 30s) {
            lastProgress = Clock::now();
            tally.progress(line.hangUps(), boxes->count());
        }
        watch.beat = msSince(t0);
        watch.seconds = tally.seconds();
        watch.wrong = tally.wrongValues();
        watch.stuck = tally.stuckStates();
        watch.boxes = boxes->count();
        watch.captures = tally.captures;
        watch.uploads = tally.uploads;
    });
    beat.start(100);

    SoakParams params(cx);
    SoakAlarms alarms(cx);
    SoakWave wave(cx);
    SoakTrial trial(cx);
    watch.step = "opening the windows";
    if (!params.open() || !alarms.open() || !wave.open() || !trial.open()) {
        std::printf("soak: a window did not open\n");
        done = true;
        dog.join();
        return 2;
    }

    while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
        watch.step = "a capture";
        trial.capture();
        wave.keepPolling();
        watch.step = "上传";
        params.upload();
        wave.keepPolling();
        watch.step = "edits";
        for (int i = 0; i < 3; ++i)
            params.edit();
        watch.step = "reading alarms";
        alarms.read();
        wave.keepPolling();
        watch.step = "between rounds";
        cx.waitFor([] { return false; }, 300ms);
    }

    watch.step = "closing the program";
    beat.stop();
    tally.progress(line.hangUps(), boxes->count());
    const int shown = boxes->count();
    boxes->printSummary();
    tally.printKinds();
    app.reset(); // every window closes as the program ends
    boxes.reset();
    done = true;
    dog.join();
    tally.finalLine(shown);
    return tally.wrongValues() > 0 || tally.stuckStates() > 0 ? 1 : 0;
}
