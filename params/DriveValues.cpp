/*
 * Keeps three arrays indexed by address: the drive's value, whether it is known and whether it is
 * marked. Took and Forget change what is known and clear the mark, while MarkDiffering and Remark
 * only work out marks, through differs.
 */
#include "params/DriveValues.h"

#include "common/DriveRegisters.h"

namespace {
std::int16_t register16(std::int32_t v) { return static_cast<std::int16_t>(v); }
} // namespace

bool CDriveValues::IsStatusRegister(int address)
{
    return drivereg::isStatusRegister(address);
}

void CDriveValues::Took(int address, std::int32_t value)
{
    if (!inSlots(address))
        return;
    m_nDrive[address] = register16(value);
    m_bKnown[address] = true;
    m_bMarked[address] = false;
}

// Indexes without a range check, so callers pass slot addresses only. A value of 65535 equals a
// stored -1, as both are -1 in 16 bits.
bool CDriveValues::differs(int address, std::int32_t value) const
{
    return m_bKnown[address] && !IsStatusRegister(address)
        && register16(value) != m_nDrive[address];
}

int CDriveValues::MarkDiffering(const Values &values, int n)
{
    int marked = 0;
    // Covers all slots, so addresses from n up lose an earlier mark.
    for (int a = 0; a < kParamSlotCount; ++a) {
        m_bMarked[a] = a < n && differs(a, values[a]);
        marked += m_bMarked[a];
    }
    return marked;
}

void CDriveValues::Forget(int address)
{
    if (!inSlots(address))
        return;
    m_bKnown[address] = false;
    m_bMarked[address] = false;
}

void CDriveValues::Remark(int address, std::int32_t value)
{
    if (inSlots(address))
        m_bMarked[address] = differs(address, value);
}

bool CDriveValues::IsMarked(int address) const { return inSlots(address) && m_bMarked[address]; }

bool CDriveValues::IsKnown(int address) const { return inSlots(address) && m_bKnown[address]; }

std::int32_t CDriveValues::DriveValue(int address) const
{
    return IsKnown(address) ? m_nDrive[address] : 0;
}
