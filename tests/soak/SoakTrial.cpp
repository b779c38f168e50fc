/*
 * Drives the trial run window through captures and compares what it shows with the registers of
 * the simulated drive. open() has to succeed first; each capture() is then one round: bring the
 * button back to 起动, choose the next channel set-up, start, wait for the worker, check set-up and
 * samples, stop the move. The drive is fetched before the start and held for the round, so the
 * plot is compared with the drive that recorded it even when another has taken its place on the
 * line. Findings go to the shared tally.
 */
#include "SoakTrial.h"
#include "SoakBoxes.h"

#include "AppFixture.h"

#include "ui/ControlId.h"
#include "plot/Plotix.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CRunParamPage.h"
#include "trial/CRunTestDlg.h"
#include "trial/CapturePlan.h"
#include "trial/GainPageIds.h"
#include "trial/RunParamPageIds.h"
#include "trial/RunTestDlgIds.h"
#include "wave/ChannelSignals.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {
// The button's text is also the state this code goes by: any text but this one means that the
// window still has a move to stop.
const QString kStart = QStringLiteral("起动");
const QString kNone = QStringLiteral("<==不选==>");

// The drive's time to fill its memory, as the window is told; the bound of a
// whole capture adds a read-back of every block under the line's faults.
constexpr auto kWaitLimit = 20s;
constexpr auto kReadBackBound = 120s;

// Four, two and one channel: 2048, 4096 and 8192 samples.
const std::array<QStringList, 3> kSetups = {{
    {QStringLiteral("电机位置"), QStringLiteral("位置指令"), QStringLiteral("A电流"),
     QStringLiteral("瞬时转速")},
    {QStringLiteral("电机位置"), QStringLiteral("速度指令"), kNone, kNone},
    {kNone, QStringLiteral("跟随误差"), kNone, kNone},
}};

// A control of a page and the drive register whose value it shows.
struct Field {
    int id, reg;
};
constexpr Field kGainFields[] = {{gainpage::IDC_POS_GAIN, 5},        {gainpage::IDC_POS_FEEDFORWARD, 6},
                                 {gainpage::IDC_GEAR_NUMERATOR, 9},  {gainpage::IDC_GEAR_DENOMINATOR, 10},
                                 {gainpage::IDC_SPEED_FILTER, 19},   {gainpage::IDC_SPEED_FEEDFORWARD, 80},
                                 {gainpage::IDC_SPEED_GAIN, 17},     {gainpage::IDC_SPEED_INTEGRAL, 18},
                                 {gainpage::IDC_TORQUE_FILTER, 50},  {gainpage::IDC_CURRENT_GAIN, 43},
                                 {gainpage::IDC_CURRENT_INTEGRAL, 44}};
constexpr Field kMoveFields[] = {{runparampage::IDC_REVOLUTIONS, 97},  {runparampage::IDC_PULSES, 98},
                                 {runparampage::IDC_SPEED, 99},        {runparampage::IDC_ACCELERATION, 109},
                                 {runparampage::IDC_ACCEL_TIME, 29},   {runparampage::IDC_DECEL_TIME, 30}};

// Looks the control up by the object name made from its id; null when w holds no T of that name.
template <class T> T *child(QWidget *w, int id) { return w->findChild<T *>(idName(id)); }

// Sample k of a recorded channel as its raw 32 bits. The memory starts at register 10000, two
// registers a sample with the low word first, one channel's block after the other. With 2048
// points, sample 5 of channel 1 starts at 10000 + 2 * (2048 + 5) = 14106, its high word in 14107.
std::uint32_t memoryWord(const drivesim::DriveSim &d, int channel, int points, int k)
{
    const auto reg = std::uint16_t(10000 + 2 * (points * channel + k));
    return std::uint32_t(d.registerValue(reg)) | std::uint32_t(d.registerValue(std::uint16_t(reg + 1))) << 16;
}
} // namespace

bool SoakTrial::open()
{
    m_cx.app.command(res::ID_TRIAL_RUN)->trigger();
    for (CRunTestDlg *d : m_cx.app.view()->findChildren<CRunTestDlg *>())
        m_dlg = d;
    if (!m_dlg)
        return false;
    // capture() bounds its own wait by this same limit plus the read-back; a longer limit set only
    // here could make a slow capture count as stuck.
    m_dlg->setCaptureWaitLimit(kWaitLimit);
    return true;
}

void SoakTrial::checkPages()
{
    auto check = [this](QWidget *page, const Field &f, const char *pageName) {
        auto *edit = child<QLineEdit>(page, f.id);
        if (!edit)
            return;
        const QString where = QStringLiteral("trial %1 field of register %2").arg(QLatin1String(pageName)).arg(f.reg);
        // Signed 16 bits: a register holding 0xFFFF has to be shown as -1, not as 65535.
        const std::int16_t held = m_cx.driveValue(f.reg);
        bool number = false;
        const int shown = edit->text().trimmed().toInt(&number);
        if (!number || shown == held) // no number: the page says it does not know
            m_cx.tally.fine(where);
        else
            m_cx.tally.wrong(where, edit->text(),
                             QStringLiteral("shows %1, the drive holds %2").arg(edit->text()).arg(held));
    };
    for (const Field &f : kGainFields)
        check(m_dlg->findChild<CGainPage *>(), f, "gain");
    for (const Field &f : kMoveFields)
        check(m_dlg->findChild<CRunParamPage *>(), f, "motion");
}

void SoakTrial::capture()
{
    // The QPointer turns null once the window is destroyed, and a round without a window does
    // nothing.
    if (!m_dlg)
        return;
    auto *start = child<QPushButton>(m_dlg, runtestdlg::IDC_START);
    // The count goes up only after the click, hence the + 1. A round that returns before the click
    // leaves its number to the next one.
    const QString name = QStringLiteral("capture %1").arg(m_cx.tally.captures + 1);
    if (!start->isEnabled()) {
        m_cx.tally.stuck(QStringLiteral("trial start button"), QStringLiteral("disabled"),
                         QStringLiteral("起动 is disabled"));
        return;
    }
    m_cx.tally.fine(QStringLiteral("trial start button"));
    pressStop(start); // kept on 停止 by the last round: stop first
    if (start->text() != kStart && !m_cx.line.drive()->isRunning())
        return; // kept for a drive that hung up: the next round tries again
    if (start->text() != kStart) {
        m_cx.tally.stuck(QStringLiteral("trial stop"), QStringLiteral("button"),
                         QStringLiteral("停止 does not bring 起动 back (run register %1)")
                             .arg(m_cx.driveValue(53)));
        return;
    }
    m_cx.tally.fine(QStringLiteral("trial stop"));

    // Clicked rounds take set-ups 0, 1, 2, 0 and so on; a round that returned above uses none up.
    const QStringList &setup = kSetups[std::size_t(m_nextSetup++) % kSetups.size()];
    for (int i = 0; i < 4; ++i) {
        // The ids of the four channel lists are two apart: CH3 is IDC_CH1_LIST + 4. The set-up's
        // texts must match the list entries, as findText() gives -1 for an unknown one and that
        // clears the selection.
        auto *list = child<QComboBox>(m_dlg, runtestdlg::IDC_CH1_LIST + 2 * i);
        list->setCurrentIndex(list->findText(setup[i]));
    }
    child<QComboBox>(m_dlg, runtestdlg::IDC_INTERVAL)->setCurrentIndex(0); // 100 us
    checkPages();

    // Fetched before the click: after a hang-up line.drive() can be another drive, while this
    // pointer keeps the recording one's registers readable. The generation tells later whether
    // that happened.
    const std::shared_ptr<drivesim::DriveSim> recorder = m_cx.line.drive();
    const int generation = m_cx.line.generation();
    // Compared after the capture, to tell an end that a box explained from a silent one.
    const int boxesBefore = m_cx.boxes.countFor(m_dlg);
    const auto t0 = std::chrono::steady_clock::now();
    start->click();
    ++m_cx.tally.captures;
    if (start->text() == kStart) {
        m_cx.tally.fine(name); // refused at once (a box says why)
        m_cx.shadow.check(*m_cx.line.drive(), m_cx.tally);
        return;
    }
    // The window may close during the wait, so m_dlg is tested before its worker, and the worker
    // may not exist yet. The bound is 20 s + 120 s = 140 s.
    const bool ended = m_cx.waitFor(
        [this] { return !m_dlg || (m_dlg->captureWorker() && m_dlg->captureWorker()->finished()); },
        kWaitLimit + kReadBackBound);
    if (!m_dlg)
        return;
    m_cx.waitFor([] { return false; }, 50ms); // the worker's last posts
    auto *progress = child<QLabel>(m_dlg, runtestdlg::IDC_PROGRESS_TEXT);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0);
    // After a timeout there may be no worker at all, so ended has to be tested first.
    const bool whole = ended && m_dlg->captureWorker()->completed();
    const QString lineNote = generation == m_cx.line.generation() ? QString()
                                                                  : QStringLiteral(" (the drive came back meanwhile)");
    if (!ended) {
        m_cx.tally.stuck(name, QStringLiteral("running"),
                         QStringLiteral("still %1 with %2 after %3 s%4")
                             .arg(progress->text(), start->text())
                             .arg(took.count())
                             .arg(lineNote));
    } else if (!whole && m_cx.boxes.countFor(m_dlg) == boxesBefore && start->text() != kStart) {
        // A capture may end unfinished on this noisy line, but the user has to learn of it: a new
        // box or the button back on 起动 is enough. Only an end with neither counts as stuck.
        m_cx.tally.stuck(name, QStringLiteral("silent"),
                         QStringLiteral("ended after %1 s at %2 without a word, the button still %3%4; "
                                        "the drive's run register %5, sample count %6, arm register %7")
                             .arg(took.count())
                             .arg(progress->text(), start->text(), lineNote)
                             .arg(recorder->registerValue(53))
                             .arg(recorder->registerValue(9808))
                             .arg(recorder->registerValue(9807)));
    }
    if (whole)
        ++m_cx.tally.capturesWhole;
    checkSetup(*recorder, name, whole);
    checkSamples(*recorder, name, whole);
    // Comes after both checks, which read the drive's registers as the capture left them, before
    // 停止 is pressed.
    stopMove(recorder, generation, name);
    m_cx.shadow.check(*m_cx.line.drive(), m_cx.tally);
}

void SoakTrial::checkSetup(const drivesim::DriveSim &recorder, const QString &name, bool whole)
{
    // What the drive recorded: 9801 the channel count, 9802..9805 the signal
    // numbers, 9806 the interval. A plot under other names is wrong.
    int channels = 0;
    QStringList differ;
    for (int ch = 0; ch < 4; ++ch) {
        auto *list = child<QComboBox>(m_dlg, runtestdlg::IDC_CH1_LIST + 2 * ch);
        // Type code 0 is a channel that is not chosen, so only the others add to the count
        // expected in 9801.
        const std::uint16_t type = channelsignals::typeCode(list->currentText());
        channels += type != 0;
        // Channels not chosen are compared too: their register has to hold the signal number that
        // belongs to type 0.
        const int held = recorder.registerValue(std::uint16_t(9802 + ch));
        if (held != channelsignals::signalNumber(type))
            differ << QStringLiteral("CH%1 records signal %2, not %3 (%4)")
                          .arg(ch + 1)
                          .arg(held)
                          .arg(channelsignals::signalNumber(type))
                          .arg(list->currentText());
    }
    if (recorder.registerValue(9801) != channels)
        differ << QStringLiteral("the drive records %1 channels, not %2")
                      .arg(recorder.registerValue(9801))
                      .arg(channels);
    // The drive samples on its 100 us periods, at least one: 0 is 100 as well.
    const int interval = std::int16_t(recorder.registerValue(9806));
    // Rounded to whole periods after raising anything below 100: 0 gives 1 and passes, 149 gives
    // 1.49 and passes, 150 gives 1.5, rounds to 2 and is reported.
    if (std::lround(std::max(interval, 100) / 100.0) != 1)
        differ << QStringLiteral("the drive samples every %1 us, not 100").arg(interval);
    // Only a whole capture presents its plot as this set-up, so only then is a difference a wrong
    // value. For an unfinished one it is printed and not counted.
    if (!differ.isEmpty() && whole)
        m_cx.tally.wrong(name + QStringLiteral(" set-up"), QStringLiteral("plotted"),
                         QStringLiteral("plotted under the window's names, but ") + differ.join(QStringLiteral("; ")));
    else if (!differ.isEmpty())
        std::printf("soak: %4d s: %s did not end whole: %s\n", m_cx.tally.seconds(), qPrintable(name),
                    qPrintable(differ.join(QStringLiteral("; "))));
}

void SoakTrial::checkSamples(const drivesim::DriveSim &recorder, const QString &name, bool whole)
{
    Plotix *plot = child<Plotix>(m_dlg, runtestdlg::IDC_PLOT);
    const int n = plot->GetPerScreanPoints();
    std::array<std::vector<tagMyPoint>, 4> p;
    // Filled with -1 first, so that points which CopyListPoints() leaves untouched do not pass for
    // the zeros of an empty plot.
    for (auto &v : p)
        v.assign(std::size_t(n), tagMyPoint{-1, -1.0f});
    plot->CopyListPoints(p[0].data(), p[1].data(), p[2].data(), p[3].data(), std::uint16_t(n));

    std::array<std::uint16_t, 4> types{};
    int channels = 0;
    bool nothingPlotted = true; // the curves as a start sets them up: all 0
    for (int ch = 0; ch < 4; ++ch) {
        auto *list = child<QComboBox>(m_dlg, runtestdlg::IDC_CH1_LIST + 2 * ch);
        types[std::size_t(ch)] = channelsignals::typeCode(list->currentText());
        channels += types[std::size_t(ch)] != 0;
        if (types[std::size_t(ch)] != 0)
            for (const tagMyPoint &pt : p[std::size_t(ch)])
                nothingPlotted = nothingPlotted && pt.y == 0.0f;
    }
    if (!whole && nothingPlotted)
        return; // an unfinished capture that shows nothing claims nothing
    // The place of a sample in the memory depends on the points per channel. When the plot's count
    // is not the one for this number of channels, memoryWord() would look in the wrong places, so
    // nothing is compared.
    if (n != capture::pointsFor(channels))
        return;
    // The block in the drive's memory, which differs from ch because channels not chosen take no
    // room: in the third set-up CH2 is block 0.
    int recorded = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const std::uint16_t type = types[std::size_t(ch)];
        if (type == 0)
            continue;
        int differ = 0, gaps = 0, zeros = 0, first = -1;
        for (int k = 0; k < n; ++k) {
            const float shown = p[std::size_t(ch)][std::size_t(k)].y;
            const std::uint32_t w = memoryWord(recorder, recorded, n, k);
            // The same 32 bits stand for an integer or a float depending on the signal, so the
            // type chooses how they are read before the exact comparison.
            const float held = channelsignals::sampledAsInteger(type) ? capture::asInteger(w) : capture::asFloat(w);
            // A NaN is a gap in the curve, which claims no value. It has to be tested first, since
            // NaN is unequal to everything and would otherwise count as a difference.
            if (std::isnan(shown)) {
                ++gaps;
            } else if (shown != held) {
                ++differ;
                // Counted apart because a start sets the curves to 0: many zeros point to samples
                // that were never filled in rather than to wrong ones.
                zeros += shown == 0.0f;
                if (first < 0)
                    first = k;
            }
        }
        ++recorded;
        const QString where = QStringLiteral("%1 CH%2").arg(name).arg(ch + 1);
        // One wrong value for a channel, however many samples differ. The capture's number is part
        // of where, so the same fault in the next capture counts again.
        if (differ > 0)
            m_cx.tally.wrong(where, QStringLiteral("samples"),
                             QStringLiteral("%1 of %2 samples are not the recording drive's (%3 of them 0, "
                                            "first at %4), %5 gaps, capture %6")
                                 .arg(differ)
                                 .arg(n)
                                 .arg(zeros)
                                 .arg(first)
                                 .arg(gaps)
                                 .arg(whole ? QStringLiteral("whole") : QStringLiteral("unfinished")));
    }
}

void SoakTrial::pressStop(QPushButton *start)
{
    // As a user does while the window keeps 停止 (the stop word did not
    // land): a second later once more, three presses in all.
    for (int press = 0; press < 3 && start->text() != kStart; ++press) {
        // The first press comes at once. A condition that is never true makes waitFor() run to its
        // limit, which gives the window a second to react between presses.
        if (press > 0)
            m_cx.waitFor([] { return false; }, 1s);
        start->click();
    }
}

// Ends the round's move and judges the result only while the recorder is still the line's running
// drive. Two results are stuck states: the button does not return to 起动, or it does while run
// register 53 is not 0.
void SoakTrial::stopMove(const std::shared_ptr<drivesim::DriveSim> &recorder, int generation, const QString &name)
{
    // A drive that hung up cannot be reached: the window may keep 停止 for
    // it, and the next round presses 停止 again once a drive is back.
    const auto alive = [&] { return generation == m_cx.line.generation() && recorder->isRunning(); };
    auto *start = child<QPushButton>(m_dlg, runtestdlg::IDC_START);
    const auto running = [&] { return recorder->registerValue(53) != 0; };
    // The program that started the move ends it.
    pressStop(start);
    // Asked after the presses, as the drive can hang up during the pauses between them.
    if (!alive())
        return;
    if (start->text() != kStart)
        m_cx.tally.stuck(name + QStringLiteral(" stop"), QStringLiteral("button"),
                         QStringLiteral("停止 pressed three times, the button reads %1, run register %2")
                             .arg(start->text())
                             .arg(recorder->registerValue(53)));
    else if (running())
        m_cx.tally.stuck(name + QStringLiteral(" motor"), QStringLiteral("running"),
                         QStringLiteral("after 停止 the button reads 起动 and the drive's run register holds %1")
                             .arg(recorder->registerValue(53)));
}
