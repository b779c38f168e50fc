#pragma once
// The drive database's MotorData table: what the name plate of each motor a
// drive may drive says, by its type code (P0-01): rated torque (N m), rotor
// inertia (kg cm^2 in the table) and torque constant (N m/A). The tuning
// assistant turns torques in % of rated into N m and a fitted inertia into
// the drive's inertia ratio with it. Plain code: a value, or why not.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace motordata {

struct Motor {
    int code = 0;
    QString name;
    double ratedTorque = 0;    // N m
    double rotorInertia = 0;   // kg m^2
    double torqueConstant = 0; // N m/A
};

// A record's fields as the database gives them (numbers as text): a motor
// when the code is a whole number and each of the three figures a finite
// number above 0 (the inertia in kg cm^2); otherwise nothing, and why.
std::optional<Motor> motorFromFields(const QString &code, const QString &name, const QString &ratedTorque,
                                     const QString &rotorInertia, const QString &torqueConstant,
                                     QString *why);

struct MotorRead {
    std::optional<Motor> motor;
    QString error; // when there is none: no database, no table, no such code, a bad record
};
// The motor of the code in the database at path (the program's drive
// database when empty).
MotorRead readMotor(int code, const QString &path = QString());

struct RangesRead {
    std::map<std::uint16_t, std::pair<int, int>> ranges; // address -> (min, max)
    QString error; // the first problem; the ranges read before it stay
};
// The ranges ("min~max", its Scope) of the given addresses in the model's
// parameter table; an address the table does not hold is left out.
RangesRead readRanges(const QString &model, const std::vector<std::uint16_t> &addresses,
                      const QString &path = QString());

} // namespace motordata
