#include "cli/ParamsWrite.h"

#include "cli/CliOutput.h"
#include "cli/ModelTable.h"
#include "cli/Stations.h"
#include "cli/TransferReport.h"
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "params/EachDownload.h"
#include "params/RegisterBlocks.h"
#include "params/SaveInDrive.h"

#include <QStringList>
#include <QThread>

namespace cli {

namespace {

// A transfer of the registers first..end-1 that stopped at the failed
// request: what landed before it, what happened to it and why, what was never
// sent. A request sent whose reply was lost or garbled may or may not have
// been carried out: "not confirmed".
[[noreturn]] void transferFailed(const DriveFailure &e, const ModelTable &t, const paramfile::Values &values,
                                 int first, int end, const QString &port)
{
    const QString outside = outsideRanges(t, values, e.first, e.count);
    QString how = QStringLiteral("failed"), cause = e.reason;
    if (e.refused() && !outside.isEmpty())
        how = QStringLiteral("refused"), cause = outside;
    else if (e.kind != LinkErrorKind::Exception && !e.portLost() && e.kind != LinkErrorKind::BadRequest)
        how = QStringLiteral("not confirmed");
    throw e.retold(QStringLiteral("drive %1 on %2: %3")
                       .arg(e.device)
                       .arg(port, transferStopped(first, e.first, e.first + e.count - 1, end, how, cause)));
}

void writeBlocks(DriveLink &link, int device, const paramfile::Values &values, const ModelTable &t)
{
    for (const auto &b : paramblocks::Blocks(t.count)) {
        progress(QStringLiteral("drive %1: writing %2/%3").arg(device).arg(b.start + b.count).arg(t.count));
        try {
            link.writeBlock(device, b.start, paramblocks::BlockBytes(values, b.start, b.count));
        } catch (const DriveFailure &e) {
            transferFailed(e, t, values, 0, t.count, link.options().port);
        }
    }
    progressDone();
}

// One register at a time, by the window's one-by-one download: register 0
// (which some drives take as a command) is left out. Any failure ends it,
// a refusal too.
void writeEach(DriveLink &link, int device, const paramfile::Values &values, const ModelTable &t)
{
    std::vector<std::int16_t> words(std::size_t(t.count));
    for (int a = 0; a < t.count; ++a)
        words[std::size_t(a)] = std::int16_t(values[std::size_t(a)]);
    eachdownload::Caller caller;
    caller.onStep = [&](const eachdownload::Step &step) {
        progress(QStringLiteral("drive %1: writing %2/%3").arg(device).arg(step.reg + 1).arg(t.count));
        return step.took();
    };
    caller.pause = [](std::chrono::milliseconds pause) {
        QThread::msleep(static_cast<unsigned long>(pause.count()));
        return true;
    };
    const auto last = eachdownload::WriteEach(&link.link(), std::uint8_t(device), words, caller);
    if (last && last->error) {
        try {
            link.writeFailed(*last->error, device, last->reg, last->value);
        } catch (const DriveFailure &e) {
            transferFailed(e, t, values, 1, t.count, link.options().port);
        }
    }
    progressDone();
}

// The save word, then up to 10 polls of the save status, 100 ms apart, by
// the window's save routine; a failed request ends it.
void saveInDrive(DriveLink &link, int device, const QString &model)
{
    drivesave::SavePoll save;
    if (const auto failed = save.Start(link.link(), std::uint8_t(device), model))
        link.writeFailed(failed->error, device, failed->reg, DRIVE_SAVE_WORD);
    for (;;) {
        QThread::msleep(static_cast<unsigned long>(drivesave::kPollInterval.count()));
        const drivesave::Poll poll = save.Next(&link.link());
        if (poll.state == drivesave::Poll::Saved)
            return;
        if (poll.failed)
            link.readFailed(poll.failed->error, device, poll.failed->reg, 1);
        if (poll.state == drivesave::Poll::NotSaved)
            break;
    }
    throw Failure(QStringLiteral("drive %1 on %2: the save did not finish within a second")
                      .arg(device)
                      .arg(link.options().port));
}

// A broadcast is taken by every drive on the bus and answered by none: it
// can only carry a whole parameter set, since there is no drive's value to
// keep where the file names nothing. The status registers are the drive's
// own (writes to them are ignored), so a file need not hold them.
void checkBroadcast(const Args &a, const DriveOptions &o, const ModelTable &t, const strictparamfile::Contents &file)
{
    QList<int> missing;
    for (int addr = 0; addr < t.count; ++addr)
        if (!file.named[std::size_t(addr)] && !drivereg::isStatusRegister(addr))
            missing << addr;
    if (!missing.isEmpty())
        throw Failure(QStringLiteral("%1 lacks register(s) %2 of %3: a broadcast takes every value from the file")
                          .arg(a.words[2], registerRanges(missing), o.model));
    warn(QStringLiteral("device 0 is a broadcast: no drive answers it, so what each drive took cannot be "
                        "verified here (check each one with params diff --device N)"));
}

// Device 0 is every drive on the bus: only on purpose, alone, without a save
// that nobody could confirm.
void checkDeviceZero(const Args &a, const DriveOptions &o)
{
    const bool broadcast = a.flags.contains(QStringLiteral("broadcast"));
    if (!o.devices.contains(0)) {
        if (broadcast)
            throw UsageError(QStringLiteral("--broadcast writes to --device 0"));
        return;
    }
    if (!broadcast)
        throw UsageError(QStringLiteral("device 0 is the broadcast address: every drive on the bus would take the "
                                        "file unverified; give a station number, or --broadcast with a file of "
                                        "every parameter"));
    if (o.devices.size() > 1)
        throw UsageError(QStringLiteral("--device 0 (broadcast) reaches every drive: give it alone"));
    if (a.flags.contains(QStringLiteral("save")))
        throw UsageError(QStringLiteral("--save cannot be confirmed by a broadcast: save each drive by its station number"));
}

// params write moves no motor. The run register is a command, not a
// setting: a file that would write the run word there is refused, and so is
// a drive making a trial move (its own value written back would run it on,
// and nothing here would stop it).
constexpr std::size_t kRun = DRIVE_RUN_REGISTER;

void checkNoMoveInFile(const QString &path, const ModelTable &t, const strictparamfile::Contents &file)
{
    if (int(kRun) < t.count && file.named[kRun] && file.values[kRun] != DRIVE_STOP_WORD)
        throw Failure(QStringLiteral("%1: %2=%3 would start the trial move; params write starts no move "
                                     "(give %2=%4 or leave it out)")
                          .arg(path)
                          .arg(kRun)
                          .arg(file.values[kRun])
                          .arg(DRIVE_STOP_WORD));
}

void checkNoMoveInDrive(const DriveOptions &o, int device, const ModelTable &t, const paramfile::Values &drive)
{
    if (int(kRun) < t.count && drive[kRun] != DRIVE_STOP_WORD)
        throw Failure(QStringLiteral("drive %1 on %2: register %3 holds %4, a trial move is running; "
                                     "nothing written (stop it first: axtune-cli stop)")
                          .arg(device)
                          .arg(o.port)
                          .arg(kRun)
                          .arg(drive[kRun]));
}

} // namespace

int paramsWrite(const Args &a, const DriveOptions &o)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("params write FILE.para|- [--each] [--save] [--broadcast]"));
    checkDeviceZero(a, o);
    const ModelTable t = loadModelTable(o.model);
    const bool each = a.flags.contains(QStringLiteral("each"));
    const bool save = a.flags.contains(QStringLiteral("save"));
    const strictparamfile::Contents file = readParamFile(a.words[2], t);
    checkNoMoveInFile(a.words[2], t, file);
    const bool broadcast = o.devices.contains(0);
    if (broadcast)
        checkBroadcast(a, o, t, file);
    DriveLink link(o);
    return eachStation(o.devices, o.port, [&](int device) {
        // As in the window: the drive's values first, the file's over them,
        // so addresses the file does not name keep the drive's values. A
        // broadcast has no drive to read: the file holds them all.
        paramfile::Values values = broadcast ? file.values : readDrive(link, device, t.count);
        if (!broadcast)
            checkNoMoveInDrive(o, device, t, values);
        for (int addr = 0; addr < t.count; ++addr)
            if (file.named[std::size_t(addr)])
                values[std::size_t(addr)] = file.values[std::size_t(addr)];
        // A transfer that stops short throws: the save is never sent after it.
        if (each)
            writeEach(link, device, values, t);
        else
            writeBlocks(link, device, values, t);
        if (save)
            saveInDrive(link, device, o.model);
        out(QStringLiteral("%1\t%2\t%3").arg(device).arg(t.count).arg(broadcast ? "broadcast" : save ? "saved" : "written"));
        return int(kExitOk);
    });
}

} // namespace cli
