/*
 * Looks up one motor by its code and turns the row's texts into numbers in SI units. Lookup opens
 * its own connection, takes the first matching row and passes it to FromFields, which accepts it
 * only if the three figures pass positive. The caller gets the motor or a reason, the latter
 * written only when why is not null.
 */
#include "params/MotorTable.h"

#include "params/DriveDatabase.h"

#include <cmath>

namespace motortable {

namespace {
constexpr double kgCm2 = 1e-4; // kg m^2

std::optional<double> positive(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || !(v > 0))
        return std::nullopt;
    return v;
}
} // namespace

std::optional<Motor> FromFields(int code, const QString &name, const QString &ratedTorque,
                                const QString &rotorInertia, const QString &torqueConstant, QString *why)
{
    const auto rated = positive(ratedTorque);
    const auto inertia = positive(rotorInertia);
    const auto kt = positive(torqueConstant);
    if (!rated || !inertia || !kt) {
        // The first bad figure in the order torque, inertia, constant is named: with "0" and "-"
        // as the first two, the reason says RatedTorque.
        if (why)
            *why = QStringLiteral("motor %1: %2 is no number above 0")
                       .arg(code)
                       .arg(!rated ? QStringLiteral("RatedTorque") : !inertia ? QStringLiteral("RotorInertia")
                                                                               : QStringLiteral("TorqueConstant"));
        return std::nullopt;
    }
    Motor m;
    m.code = code;
    m.name = name;
    m.ratedTorque = *rated;
    m.rotorInertia = *inertia * kgCm2;
    m.torqueConstant = *kt;
    return m;
}

std::optional<Motor> Lookup(int code, QString *why)
{
    CDbConnection db;
    if (!db.Open()) {
        if (why)
            *why = db.errorText();
        return std::nullopt;
    }
    std::optional<Motor> found;
    // Set before the query, so it holds when no row comes; a row turned down or a database error
    // replaces it.
    QString problem = QStringLiteral("no motor %1 in MotorData").arg(code);
    try {
        db.ForEachRecord(QStringLiteral("Select * from MotorData Where Code=%1").arg(code), [&](const CDbRecord &r) {
            found = FromFields(code, r.Text("Name"), r.Text("RatedTorque"), r.Text("RotorInertia"),
                               r.Text("TorqueConstant"), &problem);
            return false;
        });
    } catch (const CDbError &e) {
        problem = e.description();
    }
    if (!found && why)
        *why = problem;
    return found;
}

} // namespace motortable
