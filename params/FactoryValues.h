#pragma once
// The model's factory values: the DefaultValue column of the drive database,
// and which of the drive's values differ from them. Plain code, shared by the
// parameter window and axtune-cli params diff --factory.
//
// A default is a factory value only when it is a whole decimal number that a
// register can hold (-32768..65535, compared as the 16 bits the drive keeps);
// "", "-" or a text is none, and its parameter is never called different.
// A value the drive has not told (unknown, "?") is never compared either, and
// neither are the drive's status registers, which change by themselves.

#include "params/ParamSlots.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace factory {

std::optional<std::int16_t> FactoryValue(const QString &defaultText);

struct Difference {
    int address = 0;
    std::int16_t drive = 0;
    std::int16_t factory = 0;
};

// The difference at one address, none when it is not named, is a status
// register, has no factory value, or drive is unknown (none) or the same.
std::optional<Difference> DifferenceAt(const CParamSlots &table, int address, std::optional<std::int32_t> drive);

// The drive's value of an address, none while it is unknown.
using DriveValueOf = std::function<std::optional<std::int32_t>(int address)>;

// The named parameters of addresses 0..count-1 whose drive value differs
// from their factory value, in address order.
std::vector<Difference> Differences(const CParamSlots &table, int count, const DriveValueOf &driveValue);

} // namespace factory
