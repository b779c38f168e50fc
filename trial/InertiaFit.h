#pragma once
// The inertia the motor drives, read off a trial move's capture: the torque
// the drive gave against the speed it reached, fitted over the move's ramps
// by least squares to
//
//     torque = J alpha + B omega + Tc sign(omega)
//
// (J: rotor and load inertia, B: viscous friction, Tc: Coulomb friction).
// alpha is the difference of the speed across a short span, and the torque
// and speed are averaged over the same span, so that the three stay in step
// and the sample noise is smoothed. A sample that is not finite (a block lost
// in the read-back) is skipped with every span that holds it, never taken as
// 0. Plain code: the result is a value, a failure a reason.

#include <QString>

#include <cstddef>
#include <vector>

namespace tuning {

// What the drive database knows of the motor (its MotorData row).
struct MotorConstants {
    double ratedTorque = 0;   // N m: 100 % of the drive's torque signal
    double rotorInertia = 0;  // kg m^2
};

struct InertiaFigures {
    double inertia = 0;       // J, kg m^2: rotor and load
    double viscous = 0;       // B, N m s/rad
    double coulomb = 0;       // Tc, N m
    double loadRatio = 0;     // J / rotor inertia - 1: the drive's inertia ratio (x 100 %)
    double residualRms = 0;   // N m, what the fit leaves over the ramps
    double residualPct = 0;   // the same in % of the ramps' rms torque
    std::size_t samples = 0;  // spans the fit used
};

struct InertiaFitResult {
    bool ok = false;
    QString error;            // why not, when !ok
    InertiaFigures figures;
};

// speedRpm: the motor's speed (瞬时转速, rpm); torquePct: its torque (当前转矩,
// % of rated), both sampled every stepSeconds from the same instant.
InertiaFitResult fitInertia(const std::vector<double> &speedRpm,
                            const std::vector<double> &torquePct, double stepSeconds,
                            const MotorConstants &motor);

} // namespace tuning
