/*
 * Loads a model's parameter table, reads a drive's values block by block, loads parameter files
 * against the table, and names values outside their ranges. The table comes first: its count and
 * rows are what readParamFile() and outsideRanges() work from. Failures are thrown, while notes on
 * a table that did load go out as warnings.
 */
#include "cli/ModelTable.h"

#include "cli/CliOutput.h"
#include "params/DriveDatabase.h"
#include "params/ParamTable.h"
#include "params/RegisterBlocks.h"

#include <QStringList>

namespace cli {

ModelTable loadModelTable(const QString &model)
{
    ModelTable t;
    const paramtable::TableRead read = paramtable::LoadParamTable(model, t.paramSlots);
    const QStringList &messages = read.messages;
    // The count is set only when the whole table was read.
    t.count = read.count.value_or(0);
    // Zero stands both for a table that was not fully read and for one without parameters. The
    // messages then become the failure's text instead of warnings.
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
    // The braces set all values to zero, so entries no block covers hold 0, not leftovers.
    paramfile::Values values{};
    const auto blocks = paramblocks::Blocks(n);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto &b = blocks[i];
        // Shown before the request, so it stands while the drive answers, and it counts to the
        // block's end: start 40 and count 20 of 100 show "60/100". If batchRead() throws, the line
        // stays until warn() or progressDone() clears it.
        progress(QStringLiteral("drive %1: reading %2/%3").arg(device).arg(b.start + b.count).arg(n));
        paramblocks::TakeReply(link.batchRead(device, b.start, b.count), b.start, b.count, values);
    }
    progressDone();
    return values;
}

strictparamfile::Contents readParamFile(const QString &path, const ModelTable &t)
{
    strictparamfile::Contents file;
    QString error;
    if (!strictparamfile::Load(path, t.paramSlots, t.count, file, &error))
        throw Failure(error);
    return file;
}

QString outsideRanges(const ModelTable &t, const paramfile::Values &values, int first, int count)
{
    QStringList found;
    // The range is cut off at the table's end, as there are no limits beyond it: first 40 and
    // count 20 with 50 parameters check 40..49. A value equal to a limit is inside.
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

} // namespace cli
