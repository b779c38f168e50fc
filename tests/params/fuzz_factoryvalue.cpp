// A factory value from any DefaultValue text: none, or the 16 bits of the
// whole decimal number the text holds, so its decimal text reads back the
// same register value; a difference is never found against none.
#include "params/FactoryValues.h"

#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_factoryvalue: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto v = factory::FactoryValue(text);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    check(v.has_value() == (ok && n >= -32768 && n <= 65535), "accepted a text it should not, or refused a number");
    if (v)
        check(*v == static_cast<std::int16_t>(static_cast<std::uint16_t>(n)), "not the register's 16 bits");
    CParamSlots table;
    table.m_strName[3] = QStringLiteral("参数3");
    table.m_strDefault[3] = text;
    const auto d = factory::DifferenceAt(table, 3, 1234);
    check(!d || (v && *v != 1234), "a difference without a factory value, or against the same");
    return 0;
}
