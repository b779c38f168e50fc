#pragma once
// The motors of the drive database (its table MotorData): what a motor's
// name plate tells, by the type code the drive reports in P0-01. The tuning
// assistant's inertia fit needs the rotor inertia and the rated torque (100 %
// of the drive's torque signal). Plain code: results returned, never a box.

#include <QString>
#include <optional>

namespace motortable {

struct Motor {
    int code = 0;
    QString name;
    double ratedTorque = 0;    // N m
    double rotorInertia = 0;   // kg m^2 (the table holds kg cm^2)
    double torqueConstant = 0; // N m / A
};

// A row as the database holds it, each number as text: a motor only when
// every number is a finite decimal above 0, or nothing with the reason.
std::optional<Motor> FromFields(int code, const QString &name, const QString &ratedTorque,
                                const QString &rotorInertia, const QString &torqueConstant, QString *why);

// The motor of this code in the drive database, or nothing with the reason
// (no database, no table, no such code, a row that is no motor).
std::optional<Motor> Lookup(int code, QString *why);

} // namespace motortable
