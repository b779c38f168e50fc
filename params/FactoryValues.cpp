/*
 * Turns a default's text into the 16 bits a register holds and compares them with the drive's
 * value. Differences asks driveValue once per address and leaves the decision to DifferenceAt, so
 * a single address and the whole table follow one rule.
 */
#include "params/FactoryValues.h"

#include <algorithm>

namespace factory {

std::optional<std::int16_t> FactoryValue(const QString &defaultText)
{
    bool ok = false;
    const int n = defaultText.trimmed().toInt(&ok, 10);
    if (!ok || n < -32768 || n > 65535)
        return std::nullopt;
    // Both ways of writing a register end as one value: "65535" and "-1" give -1, "40000" gives
    // -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
}

std::optional<Difference> DifferenceAt(const CParamSlots &table, int address, std::optional<std::int32_t> drive)
{
    if (address < 0 || address >= kParamSlotCount || !drive || drivereg::isStatusRegister(address))
        return std::nullopt;
    const std::size_t i = std::size_t(address);
    if (table.m_strName[i].trimmed().isEmpty())
        return std::nullopt;
    const auto factoryValue = FactoryValue(table.m_strDefault[i]);
    const auto held = static_cast<std::int16_t>(*drive);
    if (!factoryValue || held == *factoryValue)
        return std::nullopt;
    return Difference{address, held, *factoryValue};
}

std::vector<Difference> Differences(const CParamSlots &table, int count, const DriveValueOf &driveValue)
{
    std::vector<Difference> out;
    for (int a = 0; a < std::min(count, kParamSlotCount); ++a)
        if (const auto d = DifferenceAt(table, a, driveValue(a)))
            out.push_back(*d);
    return out;
}

} // namespace factory
