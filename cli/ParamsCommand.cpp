#include "cli/ParamsCommand.h"

#include "app/ui/DialogSeam.h"
#include "app/ui/LinkState.h"
#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/DriveModels.h"
#include "cli/Stations.h"
#include "cli/TransferReport.h"
#include "alarms/AlarmRegisters.h"
#include "common/DriveCommands.h"
#include "common/MonitorMap.h"
#include "params/DriveDatabase.h"
#include "params/ParamFile.h"
#include "params/ParamTable.h"
#include "params/RegisterBlocks.h"
#include "params/StrictParamFile.h"
#include "params/DriveValues.h"

#include <QThread>

namespace cli {

namespace {

// The model's parameter table from the drive database: its names and the
// parameter count. A table that could not be read is a failure with the
// database's own message; its notes on a table that was read (records it
// skipped) go to stderr.
struct Table
{
    CParamSlots paramSlots;
    int count = 0;
};

Table loadTable(const QString &model)
{
    Table t;
    QStringList messages;
    DialogHooks hooks;
    hooks.messageBox = [&messages](const MessageBoxRequest &r) {
        messages << r.text;
        return QMessageBox::Ok;
    };
    setDialogHooks(hooks);
    std::uint16_t count = 0;
    paramtable::LoadParamTable(nullptr, model, t.paramSlots, count);
    clearDialogHooks();
    // The count is set only when the whole table was read.
    t.count = count;
    if (t.count == 0)
        throw Failure(QStringLiteral("drive database %1, model \"%2\": %3")
                          .arg(drivedb::DatabasePath(), model,
                               messages.isEmpty() ? QStringLiteral("no parameter table") : messages.join(u' ')));
    for (const QString &m : messages)
        warn(m);
    return t;
}

paramfile::Values readDrive(DriveLink &link, int device, int n)
{
    paramfile::Values values{};
    const auto blocks = paramblocks::Blocks(n);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto &b = blocks[i];
        progress(QStringLiteral("drive %1: reading %2/%3").arg(device).arg(b.start + b.count).arg(n));
        paramblocks::TakeReply(link.batchRead(device, b.start, b.count), b.start, b.count, values);
    }
    progressDone();
    return values;
}

// The values of registers first..first+count-1 outside their rows' ranges
// in the drive database ("value 0 outside 1..1000 at 45"): what explains a
// block the drive refused. Empty when all lie inside.
QString outsideRanges(const Table &t, const paramfile::Values &values, int first, int count)
{
    QStringList found;
    for (int a = first; a < first + count && a < t.count; ++a) {
        const std::size_t i = std::size_t(a);
        if (values[i] < t.paramSlots.m_nMin[i] || values[i] > t.paramSlots.m_nMax[i])
            found << QStringLiteral("value %1 outside %2..%3 at %4")
                         .arg(values[i])
                         .arg(t.paramSlots.m_nMin[i])
                         .arg(t.paramSlots.m_nMax[i])
                         .arg(a);
    }
    return found.join(QStringLiteral(", "));
}

// A transfer of the registers first..end-1 that stopped at the failed
// request: what landed before it, what happened to it and why, what was never
// sent. A request sent whose reply was lost or garbled may or may not have
// been carried out: "not confirmed".
[[noreturn]] void transferFailed(const DriveFailure &e, const Table &t, const paramfile::Values &values,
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

void writeBlocks(DriveLink &link, int device, const paramfile::Values &values, const Table &t)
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

// One register at a time, as the window's one-by-one download: register 0
// (which some drives take as a command) is left out.
void writeEach(DriveLink &link, int device, const paramfile::Values &values, const Table &t)
{
    for (int a = 1; a < t.count; ++a) {
        progress(QStringLiteral("drive %1: writing %2/%3").arg(device).arg(a + 1).arg(t.count));
        try {
            link.write(device, a, std::int16_t(values[std::size_t(a)]));
        } catch (const DriveFailure &e) {
            transferFailed(e, t, values, 1, t.count, link.options().port);
        }
        QThread::msleep(5);
    }
    progressDone();
}

// The save command, then up to 10 polls of the save status, 100 ms apart.
void saveInDrive(DriveLink &link, int device, const QString &model)
{
    link.write(device, 500, DRIVE_SAVE_WORD, false);
    const int statusReg = isKtaFamily(model) ? 500 : 200;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QThread::msleep(100);
        link.read(device, 200); // the drive's tools read it first; its value is not used
        if (link.read(device, statusReg) == 0)
            return;
    }
    throw Failure(QStringLiteral("drive %1 on %2: the save did not finish within a second")
                      .arg(device)
                      .arg(link.options().port));
}

// The drive's status registers in its table (the monitor block, the alarm
// codes) change by themselves: they are no difference between a file and
// the drive.
bool isStatusRegister(int addr)
{
    return (addr >= monitormap::kFirstRegister && addr < monitormap::kFirstRegister + monitormap::kRegisterCount)
        || addr == alarmregs::kFirstAlarm || addr == alarmregs::kSecondAlarm;
}

QString outputPath(const QString &pattern, int device)
{
    QString p = pattern;
    return p.replace(QStringLiteral("{device}"), QString::number(device));
}

int readCommand(const Args &a, const DriveOptions &o)
{
    if (a.words.size() != 2)
        throw UsageError(QStringLiteral("params read [-o FILE.para|-]"));
    const bool several = o.devices.size() > 1;
    // "-o -" is stdout, as no -o.
    QString pattern = a.value(QStringLiteral("o"));
    if (pattern == QLatin1String("-"))
        pattern.clear();
    if (several && !pattern.contains(QStringLiteral("{device}")))
        throw UsageError(QStringLiteral("with several devices, -o must name the file with {device}"));
    const Table t = loadTable(o.model);
    DriveLink link(o);
    return eachStation(o.devices, o.port, [&](int device) {
        const paramfile::Values values = readDrive(link, device, t.count);
        if (pattern.isEmpty()) {
            outBytes(paramfile::Format(values, t.count));
            return int(kExitOk);
        }
        QString error;
        const QString path = outputPath(pattern, device);
        if (!paramfile::Save(path, values, t.count, &error))
            throw Failure(QStringLiteral("cannot write %1: %2").arg(path, error));
        out(QStringLiteral("%1\t%2\t%3").arg(device).arg(t.count).arg(path));
        return int(kExitOk);
    });
}

// The file's values, read once before any drive is touched; a file with
// anything the strict rule refuses ends the command here.
strictparamfile::Contents readFile(const QString &path, const Table &t)
{
    strictparamfile::Contents file;
    QString error;
    if (!strictparamfile::Load(path, t.paramSlots, t.count, file, &error))
        throw Failure(error);
    return file;
}

// A broadcast is taken by every drive on the bus and answered by none: it
// can only carry a whole parameter set, since there is no drive's value to
// keep where the file names nothing. The status registers are the drive's
// own (writes to them are ignored), so a file need not hold them.
void checkBroadcast(const Args &a, const DriveOptions &o, const Table &t, const strictparamfile::Contents &file)
{
    QList<int> missing;
    for (int addr = 0; addr < t.count; ++addr)
        if (!file.named[std::size_t(addr)] && !CDriveValues::IsStatusRegister(addr))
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

void checkNoMoveInFile(const QString &path, const Table &t, const strictparamfile::Contents &file)
{
    if (int(kRun) < t.count && file.named[kRun] && file.values[kRun] != DRIVE_STOP_WORD)
        throw Failure(QStringLiteral("%1: %2=%3 would start the trial move; params write starts no move "
                                     "(give %2=%4 or leave it out)")
                          .arg(path)
                          .arg(kRun)
                          .arg(file.values[kRun])
                          .arg(DRIVE_STOP_WORD));
}

void checkNoMoveInDrive(const DriveOptions &o, int device, const Table &t, const paramfile::Values &drive)
{
    if (int(kRun) < t.count && drive[kRun] != DRIVE_STOP_WORD)
        throw Failure(QStringLiteral("drive %1 on %2: register %3 holds %4, a trial move is running; "
                                     "nothing written (stop it first: axtune-cli stop)")
                          .arg(device)
                          .arg(o.port)
                          .arg(kRun)
                          .arg(drive[kRun]));
}

int writeCommand(const Args &a, const DriveOptions &o)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("params write FILE.para [--each] [--save] [--broadcast]"));
    checkDeviceZero(a, o);
    const Table t = loadTable(o.model);
    const bool each = a.flags.contains(QStringLiteral("each"));
    const bool save = a.flags.contains(QStringLiteral("save"));
    const strictparamfile::Contents file = readFile(a.words[2], t);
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

int diffCommand(const Args &a, const DriveOptions &o)
{
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("params diff FILE.para"));
    if (o.devices.contains(0))
        throw UsageError(QStringLiteral("the broadcast address 0 gives no values to compare"));
    const Table t = loadTable(o.model);
    const strictparamfile::Contents file = readFile(a.words[2], t);
    DriveLink link(o);
    const bool several = o.devices.size() > 1;
    return eachStation(o.devices, o.port, [&](int device) {
        bool differs = false;
        const paramfile::Values drive = readDrive(link, device, t.count);
        // What the file does not name is no difference. A file value lies in
        // its range and fits 16 bits: compared as the register the drive
        // would hold, it is compared whole.
        for (int addr = 0; addr < t.count; ++addr) {
            const std::size_t i = std::size_t(addr);
            if (!file.named[i] || std::int16_t(file.values[i]) == std::int16_t(drive[i]) || isStatusRegister(addr))
                continue;
            differs = true;
            const QString line = QStringLiteral("%1\t%2\t%3\t%4")
                                     .arg(addr)
                                     .arg(t.paramSlots.m_strName[i])
                                     .arg(file.values[i])
                                     .arg(drive[i]);
            out(several ? QStringLiteral("%1\t%2").arg(device).arg(line) : line);
        }
        return int(differs ? kExitDiffers : kExitOk);
    });
}

} // namespace

int paramsCommand(const QStringList &args)
{
    QSet<QString> valued = driveValued();
    valued << QStringLiteral("o");
    const Args a = parse(args, valued, {QStringLiteral("each"), QStringLiteral("save"), QStringLiteral("broadcast")});
    const QString sub = a.words.value(1);
    if (sub != QLatin1String("read") && sub != QLatin1String("write") && sub != QLatin1String("diff"))
        throw UsageError(QStringLiteral("params read|write|diff ..."));
    DriveOptions o = driveOptions(a);
    o.model = requiredModel(a);
    if (sub == QLatin1String("read"))
        return readCommand(a, o);
    if (sub == QLatin1String("write"))
        return writeCommand(a, o);
    return diffCommand(a, o);
}

} // namespace cli
