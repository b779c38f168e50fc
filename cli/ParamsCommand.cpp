/*
 * Runs the params subcommands read and diff, and hands write on to paramsWrite. The entry point
 * parses the arguments, checks the subcommand and fills in the drive options with the model; read
 * and diff then check their own usage, load the model's register table, make one link and let
 * eachStation run a lambda per device. Usage, model and parameter file are dealt with before the
 * link exists, so an error there reaches no drive. The exit status travels back through
 * eachStation, and a difference found gives kExitDiffers.
 */
#include "cli/ParamsCommand.h"

#include "cli/CliOutput.h"
#include "cli/DriveLink.h"
#include "cli/DriveModels.h"
#include "cli/ModelTable.h"
#include "cli/ParamsWrite.h"
#include "cli/Stations.h"
#include "common/DriveRegisters.h"
#include "params/FactoryValues.h"
#include "params/ParamFile.h"

namespace cli {

namespace {

// Puts the station number in place of every {device}: drive{device}.para becomes drive3.para for
// device 3. A pattern without the placeholder comes back unchanged and so names the same file for
// each device.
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
    // Without the placeholder each drive would write over the file of the one before. An empty
    // pattern fails here too, so several drives cannot be sent to stdout one after another.
    if (several && !pattern.contains(QStringLiteral("{device}")))
        throw UsageError(QStringLiteral("with several devices, -o must name the file with {device}"));
    const ModelTable t = loadModelTable(o.model);
    DriveLink link(o);
    return eachStation(o.devices, o.port, [&](int device) {
        const paramfile::Values values = readDrive(link, device, t.count);
        // The file holds what the drive said; a value the drive database does
        // not allow makes a file that write and diff refuse until it is
        // corrected, so the user hears of it now.
        if (const QString outside = outsideRanges(t, values, 0, t.count); !outside.isEmpty())
            warn(QStringLiteral("drive %1 holds %2 (the drive database's ranges): params write and diff "
                                "refuse the file until that is corrected")
                     .arg(device)
                     .arg(outside));
        // Stdout then carries the file's bytes alone; the tab-separated line below is printed just
        // for a named file, where it cannot mix with the contents.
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

// params diff --factory: the drive's values against the model's factory
// values (the drive database's defaults); a parameter without one is no
// difference.
int factoryDiffCommand(const Args &a, const DriveOptions &o)
{
    // The two words are params and diff themselves; a third would be a file.
    if (a.words.size() != 2)
        throw UsageError(QStringLiteral("params diff --factory takes no file"));
    const ModelTable t = loadModelTable(o.model);
    DriveLink link(o);
    const bool several = o.devices.size() > 1;
    return eachStation(o.devices, o.port, [&](int device) {
        const paramfile::Values drive = readDrive(link, device, t.count);
        // The lambda is the drive's side of the comparison: it answers from the values already
        // read, so the optional it returns is always filled.
        const auto differences = factory::Differences(t.paramSlots, t.count, [&](int address) {
            return std::optional<std::int32_t>(drive[std::size_t(address)]);
        });
        // The columns are address, name, drive value, factory value. The drive's value is third
        // here but fourth in a diff against a file.
        for (const factory::Difference &d : differences) {
            const QString line = QStringLiteral("%1\t%2\t%3\t%4")
                                     .arg(d.address)
                                     .arg(t.paramSlots.m_strName[std::size_t(d.address)])
                                     .arg(d.drive)
                                     .arg(d.factory);
            out(several ? QStringLiteral("%1\t%2").arg(device).arg(line) : line);
        }
        return int(differences.empty() ? kExitOk : kExitDiffers);
    });
}

int diffCommand(const Args &a, const DriveOptions &o)
{
    // Checked ahead of the --factory branch, so it holds for both kinds of diff.
    if (o.devices.contains(0))
        throw UsageError(QStringLiteral("the broadcast address 0 gives no values to compare"));
    if (a.flags.contains(QStringLiteral("factory")))
        return factoryDiffCommand(a, o);
    if (a.words.size() != 3)
        throw UsageError(QStringLiteral("params diff FILE.para|- or params diff --factory"));
    const ModelTable t = loadModelTable(o.model);
    // Read once, ahead of the link: a refused file ends the command before a drive is asked, and
    // the stations are all compared with the same contents.
    const strictparamfile::Contents file = readParamFile(a.words[2], t);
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
            // Both sides are cut to a signed 16-bit register first: 65535 in the file and -1 from
            // the drive are the same bits and no difference. Status registers are skipped because
            // the drive sets them itself.
            if (!file.named[i] || drivereg::isStatusRegister(addr)
                || std::int16_t(file.values[i]) == std::int16_t(drive[i]))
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
    // The o option joins those that take a value; otherwise its file name would count as a word
    // and upset the word counts the subcommands check.
    QSet<QString> valued = driveValued();
    valued << QStringLiteral("o");
    const Args a = parse(args, valued,
                         {QStringLiteral("each"), QStringLiteral("save"), QStringLiteral("broadcast"),
                          QStringLiteral("factory")});
    // value(1) gives an empty string when no subcommand was typed, so neither this test nor the
    // next needs to check the length.
    if (a.flags.contains(QStringLiteral("factory")) && a.words.value(1) != QLatin1String("diff"))
        throw UsageError(QStringLiteral("--factory belongs to params diff"));
    const QString sub = a.words.value(1);
    if (sub != QLatin1String("read") && sub != QLatin1String("write") && sub != QLatin1String("diff"))
        throw UsageError(QStringLiteral("params read|write|diff ..."));
    DriveOptions o = driveOptions(a);
    o.model = requiredModel(a);
    if (sub == QLatin1String("read"))
        return readCommand(a, o);
    if (sub == QLatin1String("write"))
        return paramsWrite(a, o);
    return diffCommand(a, o);
}

} // namespace cli
