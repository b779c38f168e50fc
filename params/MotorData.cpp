/*
 * Reads a motor's name plate and the ranges of parameters from the drive database, each call
 * through a connection of its own, so no state is shared between calls. readMotor fetches the
 * record of one code and hands its texts to motorFromFields, which checks them and converts the
 * inertia; readRanges walks a model's whole parameter table and keeps the addresses asked for.
 * Database errors thrown during a read are caught here and come back as text in the result.
 */
#include "params/MotorData.h"

#include "params/DriveDatabase.h"
#include "params/ParamTable.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace motordata {

namespace {

// A finite number above 0, or nothing.
std::optional<double> positive(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || !(v > 0))
        return std::nullopt;
    return v;
}

QString pathOr(const QString &path) { return path.isEmpty() ? drivedb::DatabasePath() : path; }

} // namespace

std::optional<Motor> motorFromFields(const QString &code, const QString &name, const QString &ratedTorque,
                                     const QString &rotorInertia, const QString &torqueConstant,
                                     QString *why)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    bool ok = false;
    const int c = code.trimmed().toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("the motor code \"%1\" is no whole number").arg(code.left(40)));
    const auto rated = positive(ratedTorque), inertia = positive(rotorInertia), constant = positive(torqueConstant);
    if (!rated)
        return fail(QStringLiteral("motor %1: the rated torque \"%2\" is no number above 0").arg(c).arg(ratedTorque.left(40)));
    if (!inertia)
        return fail(QStringLiteral("motor %1: the rotor inertia \"%2\" is no number above 0").arg(c).arg(rotorInertia.left(40)));
    if (!constant)
        return fail(QStringLiteral("motor %1: the torque constant \"%2\" is no number above 0").arg(c).arg(torqueConstant.left(40)));
    Motor m;
    m.code = c;
    m.name = name;
    m.ratedTorque = *rated;
    // A table value of 0.5 becomes 0.00005 kg m^2. The figure was checked before this step and a
    // tiny one can still round to 0 here, so the product is tested again below.
    m.rotorInertia = *inertia * 1e-4; // kg cm^2
    m.torqueConstant = *constant;
    if (!(m.rotorInertia > 0)) // below what a double holds after the unit
        return fail(QStringLiteral("motor %1: the rotor inertia is too small").arg(c));
    return m;
}

MotorRead readMotor(int code, const QString &path)
{
    MotorRead read;
    CDbConnection db(pathOr(path));
    if (!db.Open()) {
        read.error = QStringLiteral("cannot open the drive database: ") + db.errorText();
        return read;
    }
    try {
        const QString sql = QStringLiteral("SELECT Code, Name, RatedTorque, RotorInertia, TorqueConstant "
                                           "FROM MotorData WHERE Code = %1").arg(code);
        bool found = false;
        db.ForEachRecord(sql, [&](const CDbRecord &r) {
            found = true;
            QString why;
            read.motor = motorFromFields(r.Text("Code"), r.Text("Name"), r.Text("RatedTorque"),
                                         r.Text("RotorInertia"), r.Text("TorqueConstant"), &why);
            read.error = why;
            // Only the first record is used, even if the code occurs twice.
            return false;
        });
        // found tells a missing record from one that motorFromFields turned down: the latter has
        // given its own reason, which must not be overwritten.
        if (!found)
            read.error = QStringLiteral("the drive database knows no motor %1 (MotorData)").arg(code);
    } catch (const CDbError &e) {
        // The error can come after the callback has filled motor; clearing it keeps a motor and an
        // error from being returned together.
        read.motor.reset();
        read.error = QStringLiteral("reading MotorData: ") + e.description();
    }
    return read;
}

RangesRead readRanges(const QString &model, const std::vector<std::uint16_t> &addresses, const QString &path)
{
    RangesRead read;
    CDbConnection db(pathOr(path));
    if (!db.Open()) {
        read.error = QStringLiteral("cannot open the drive database: ") + db.errorText();
        return read;
    }
    try {
        const QString sql = QStringLiteral("SELECT Address, Scope FROM %1")
                                .arg(drivedb::QuoteIdentifier(paramtable::TableName(model)));
        db.ForEachRecord(sql, [&](const CDbRecord &r) {
            bool ok = false;
            const int a = r.Text("Address").toInt(&ok);
            // Compared as int, so -1 or 65537 matches no entry instead of wrapping to 65535 or 1,
            // and the cast below loses nothing. A second record of the same address replaces the
            // first.
            if (ok && std::find(addresses.begin(), addresses.end(), a) != addresses.end()) {
                std::int32_t lo = 0, hi = 0;
                paramtable::ParseScope(r.Text("Scope"), lo, hi);
                read.ranges[std::uint16_t(a)] = {int(lo), int(hi)};
            }
            return true;
        });
    } catch (const CDbError &e) {
        read.error = QStringLiteral("reading the parameter table of %1: ").arg(model) + e.description();
    }
    return read;
}

} // namespace motordata
