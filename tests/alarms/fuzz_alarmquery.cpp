// The alarm table query built from whatever codes the drive reports: any two
// 16-bit replies and any model give a statement that selects exactly those
// codes, written as signed decimals, and nothing else; a KTA model asks for
// one code only.
//
// Input: one byte choosing the model, then up to two 16-bit codes, high byte
// first (missing bytes count as 0).
#include "alarms/AlarmRegisters.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_alarmquery: %s\n", what);
        std::abort();
    }
}

std::int16_t code(const uint8_t *data, size_t size, size_t at)
{
    const int hi = at < size ? data[at] : 0;
    const int lo = at + 1 < size ? data[at + 1] : 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const models[] = {"KTA", "KTA_X", "KTA_W", "KTB", "KTE", ""};
    const QString model = QString::fromLatin1(models[(size ? data[0] : 0) % 6]);
    const bool kta = model == QLatin1String("KTA") || model == QLatin1String("KTA_X");

    alarmregs::AlarmCodes codes;
    codes.first = code(data, size, 1);
    if (!kta)
        codes.second = code(data, size, 3);

    const QString query = alarmregs::AlarmQuery(codes);
    static const QRegularExpression shape(QStringLiteral(
        "^Select \\* from AlarmTable Where Code='AL-(-?\\d+)'(?: or Code='AL-(-?\\d+)')?$"));
    const QRegularExpressionMatch m = shape.match(query);
    check(m.hasMatch(), "query has another shape");
    check(m.captured(1).toInt() == codes.first, "first code changed on its way");
    check(m.captured(1) == QString::number(codes.first), "first code not in plain decimal");
    check(m.hasCaptured(2) == !kta, "wrong number of codes for the model");
    if (!kta)
        check(m.captured(2) == QString::number(*codes.second), "second code changed on its way");
    check(alarmregs::ClearRegister(model) == (kta ? 501 : 201), "clear register of another model");
    return 0;
}
