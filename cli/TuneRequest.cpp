/*
 * Turns the words after the command name into a checked TuneRequest, or throws. tuneValued() and
 * tuneFlags() tell parse() which options take a value and which stand alone; driveOptions() then
 * reads the drive's share and decimalOption() the limits. No drive is touched here.
 */
#include "cli/TuneRequest.h"

#include <cmath>

namespace cli {

namespace {

// A decimal number in lo..hi, or UsageError naming the option.
double decimalOption(const Args &a, const QString &name, double fallback, double lo, double hi)
{
    if (!a.values.contains(name))
        return fallback;
    bool ok = false;
    const double v = a.values.value(name).toDouble(&ok);
    // "nan" converts without error and passes both range comparisons, since any comparison with
    // NaN is false; only the finite test stops it.
    if (!ok || !std::isfinite(v) || v < lo || v > hi)
        throw UsageError(QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(lo).arg(hi));
    return v;
}

} // namespace

QSet<QString> tuneValued()
{
    QSet<QString> v = driveValued();
    v << QStringLiteral("overshoot") << QStringLiteral("ringing") << QStringLiteral("margin");
    return v;
}

QSet<QString> tuneFlags() { return {QStringLiteral("json"), QStringLiteral("apply")}; }

TuneRequest parseTuneRequest(const QStringList &args)
{
    // Drops the command word itself, which would otherwise count as a stray argument.
    const Args a = parse(args.mid(1), tuneValued(), tuneFlags());
    if (!a.words.isEmpty())
        throw UsageError(QStringLiteral("tune takes no argument \"%1\"").arg(a.words[0]));
    TuneRequest r;
    r.drive = driveOptions(a);
    // Exactly one device must be certain before the next check reads element 0.
    if (r.drive.devices.size() != 1)
        throw UsageError(QStringLiteral("tune works on one drive: give one --device"));
    if (r.drive.devices[0] == 0)
        throw UsageError(QStringLiteral("tune needs the drive's answers: --device 0 (broadcast) gets none"));
    // A limit of 0 would call every run unsound; a margin under 10 % is no
    // tuning at all.
    r.overshootPct = decimalOption(a, QStringLiteral("overshoot"), r.overshootPct, 0.1, 100);
    r.ringingDb = decimalOption(a, QStringLiteral("ringing"), r.ringingDb, 1, 60);
    r.marginPct = decimalOption(a, QStringLiteral("margin"), r.marginPct, 10, 100);
    r.json = a.flags.contains(QStringLiteral("json"));
    r.apply = a.flags.contains(QStringLiteral("apply"));
    return r;
}

} // namespace cli
