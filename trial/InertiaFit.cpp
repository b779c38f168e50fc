#include "trial/InertiaFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tuning {

namespace {

constexpr double kRpmToRadPerS = 2 * std::numbers::pi / 60;
// Half the span the derivative and the averages are taken over, seconds.
constexpr double kHalfSpan = 1e-3;
// Fewer finite samples than this, or fewer ramp spans, give no fit.
constexpr std::size_t kMinSamples = 100;
constexpr std::size_t kMinRampSpans = 40;
// A span belongs to a ramp when its acceleration is at least this share of
// the capture's largest, and the motor turns at least this share of its top
// speed (near standstill the friction's sign is not known).
constexpr double kRampShare = 0.3;
constexpr double kMovingShare = 0.05;
// Below this acceleration (rad/s^2) the capture holds no ramp.
constexpr double kMinAccel = 1.0;

struct Span {
    double alpha, omega, torque;
};

InertiaFitResult failure(const QString &why)
{
    InertiaFitResult r;
    r.error = why;
    return r;
}

// Solves the 3x3 system a x = b in place (Gaussian elimination with partial
// pivoting); false when it is singular against its own scale.
bool solve3(std::array<std::array<double, 3>, 3> a, std::array<double, 3> b,
            std::array<double, 3> &x)
{
    double scale = 0;
    for (const auto &row : a)
        for (double v : row)
            scale = std::max(scale, std::fabs(v));
    if (!(scale > 0))
        return false;
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12 * scale)
            return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 3; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 3; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int c = 2; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < 3; ++k)
            s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return true;
}

} // namespace

InertiaFitResult fitInertia(const std::vector<double> &speedRpm,
                            const std::vector<double> &torquePct, double stepSeconds,
                            const MotorConstants &motor)
{
    if (speedRpm.size() != torquePct.size())
        return failure(QStringLiteral("speed and torque hold different numbers of samples"));
    if (!(stepSeconds > 0) || !std::isfinite(stepSeconds))
        return failure(QStringLiteral("no sample interval"));
    if (!(motor.ratedTorque > 0) || !(motor.rotorInertia > 0))
        return failure(QStringLiteral("the motor's rated torque or rotor inertia is not known"));
    const std::size_t n = speedRpm.size();
    std::size_t finite = 0;
    for (std::size_t i = 0; i < n; ++i)
        finite += std::isfinite(speedRpm[i]) && std::isfinite(torquePct[i]) ? 1 : 0;
    if (finite < kMinSamples)
        return failure(QStringLiteral("too few samples (%1 of at least %2)").arg(finite).arg(kMinSamples));

    // Every span of 2h + 1 samples without a lost one: the speed's change
    // across it, its mean speed and mean torque.
    const auto h = std::size_t(std::max(1.0, std::round(kHalfSpan / stepSeconds)));
    std::vector<Span> spans;
    double sumW = 0, sumT = 0;
    std::size_t good = 0; // finite samples in the window [i - h, i + h]
    auto usable = [&](std::size_t i) {
        return std::isfinite(speedRpm[i]) && std::isfinite(torquePct[i]);
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Slide the window's end to i; it spans [i - 2h, i].
        if (usable(i)) {
            ++good;
            sumW += speedRpm[i];
            sumT += torquePct[i];
        }
        if (i >= 2 * h + 1) {
            const std::size_t out = i - 2 * h - 1;
            if (usable(out)) {
                --good;
                sumW -= speedRpm[out];
                sumT -= torquePct[out];
            }
        }
        if (i < 2 * h || good != 2 * h + 1)
            continue;
        const double count = double(2 * h + 1);
        const double dw = (speedRpm[i] - speedRpm[i - 2 * h]) * kRpmToRadPerS;
        spans.push_back({dw / (2 * double(h) * stepSeconds), sumW / count * kRpmToRadPerS,
                         sumT / count / 100 * motor.ratedTorque});
    }

    double topAlpha = 0, topOmega = 0;
    for (const Span &s : spans) {
        topAlpha = std::max(topAlpha, std::fabs(s.alpha));
        topOmega = std::max(topOmega, std::fabs(s.omega));
    }
    if (!(topAlpha > kMinAccel))
        return failure(QStringLiteral("the capture holds no ramp of the speed"));

    // Normal equations of the fit over the ramps: x = (J, B, Tc).
    std::array<std::array<double, 3>, 3> ata{};
    std::array<double, 3> atb{};
    std::vector<const Span *> ramp;
    for (const Span &s : spans) {
        if (std::fabs(s.alpha) < kRampShare * topAlpha || std::fabs(s.omega) < kMovingShare * topOmega)
            continue;
        const std::array<double, 3> row{s.alpha, s.omega, s.omega > 0 ? 1.0 : -1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                ata[r][c] += row[r] * row[c];
            atb[r] += row[r] * s.torque;
        }
        ramp.push_back(&s);
    }
    if (ramp.size() < kMinRampSpans)
        return failure(QStringLiteral("too little of the capture is on a ramp (%1 spans)").arg(ramp.size()));
    std::array<double, 3> x{};
    if (!solve3(ata, atb, x))
        return failure(QStringLiteral("the ramps do not tell inertia and friction apart"));

    InertiaFitResult result;
    InertiaFigures &f = result.figures;
    f.inertia = x[0];
    f.viscous = x[1];
    f.coulomb = x[2];
    f.loadRatio = f.inertia / motor.rotorInertia - 1;
    double residual2 = 0, torque2 = 0;
    for (const Span *s : ramp) {
        const double model = x[0] * s->alpha + x[1] * s->omega + x[2] * (s->omega > 0 ? 1 : -1);
        residual2 += (s->torque - model) * (s->torque - model);
        torque2 += s->torque * s->torque;
    }
    f.samples = ramp.size();
    f.residualRms = std::sqrt(residual2 / double(ramp.size()));
    f.residualPct = torque2 > 0 ? 100 * std::sqrt(residual2 / torque2) : 0;
    if (!(f.inertia > 0) || !std::isfinite(f.inertia))
        return failure(QStringLiteral("the fit gives no positive inertia"));
    result.ok = true;
    return result;
}

} // namespace tuning
