#pragma once
// The parameter slots of the parameter window: 200 entries indexed by the
// parameter's address (its drive register), as parallel arrays. The drive
// database fills the texts, the range and the attribute word; the drive (or a
// parameter file) fills the value.

#include "common/DriveRegisters.h"

#include <QString>
#include <array>
#include <cstdint>

constexpr int kParamSlotCount = drivereg::kParameterSlots;

struct CParamSlots {
    std::array<std::int32_t, kParamSlotCount> m_nMin{};
    std::array<std::int32_t, kParamSlotCount> m_nMax{};
    std::array<QString, kParamSlotCount> m_strUnit;
    std::array<QString, kParamSlotCount> m_strRemark;
    std::array<QString, kParamSlotCount> m_strName;
    std::array<QString, kParamSlotCount> m_strDefault;
    std::array<QString, kParamSlotCount> m_strPN;
    std::array<std::uint16_t, kParamSlotCount> m_nAttr{}; // bit 0: common parameter
    std::array<std::int32_t, kParamSlotCount> m_nValue{}; // the drive's value, sign-extended
};
