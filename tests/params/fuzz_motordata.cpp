// A MotorData record's fields from any text (five fields split at newlines):
// a motor only with a whole code and three finite figures above 0, carried
// over as they were (the inertia from kg cm^2 to kg m^2); otherwise a reason.
#include "params/MotorData.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_motordata: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList f = text.split(u'\n');
    while (f.size() < 5)
        f << QString();
    QString why;
    const auto m = motordata::motorFromFields(f[0], f[1], f[2], f[3], f[4], &why);
    if (!m) {
        check(!why.isEmpty(), "refused without a reason");
        return 0;
    }
    bool ok = false;
    check(m->code == f[0].trimmed().toInt(&ok) && ok, "a code other than the field's");
    check(std::isfinite(m->ratedTorque) && m->ratedTorque > 0, "rated torque not a number above 0");
    check(std::isfinite(m->rotorInertia) && m->rotorInertia > 0, "rotor inertia not a number above 0");
    check(std::isfinite(m->torqueConstant) && m->torqueConstant > 0, "torque constant not a number above 0");
    check(m->ratedTorque == f[2].trimmed().toDouble(), "rated torque changed");
    check(m->rotorInertia == f[3].trimmed().toDouble() * 1e-4, "rotor inertia not the field's in kg m^2");
    check(m->name == f[1], "name changed");
    return 0;
}
