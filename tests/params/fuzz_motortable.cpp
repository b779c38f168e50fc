// A MotorData row from any texts: a motor only with every number a finite
// decimal above 0 (the rotor inertia turned from kg cm^2 into kg m^2), and
// otherwise nothing with a reason.
//
// Input: the three numbers' texts separated by NUL bytes.
#include "params/MotorTable.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_motortable: %s\n", what);
        std::abort();
    }
}
bool positive(double v) { return std::isfinite(v) && v > 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QString rated = QString::fromUtf8(parts.value(0)), inertia = QString::fromUtf8(parts.value(1)),
                  kt = QString::fromUtf8(parts.value(2));
    QString why;
    const auto m = motortable::FromFields(108, QStringLiteral("m"), rated, inertia, kt, &why);
    check(m.has_value() == why.isEmpty(), "a motor with a reason, or none without");
    if (m) {
        check(positive(m->ratedTorque) && positive(m->rotorInertia) && positive(m->torqueConstant),
              "a motor with a number that is not above 0");
        check(m->rotorInertia == inertia.trimmed().toDouble() * 1e-4, "the rotor inertia not in kg m^2");
    }
    return 0;
}
