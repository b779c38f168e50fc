/*
 * Keeps an unknown flag with its reason and an out-of-range flag for each slot. The methods change
 * them together, so an unknown slot is never marked out of range and a known slot has no reason.
 */
#include "params/SlotStates.h"

#include <algorithm>
#include <QCoreApplication>

CSlotStates::CSlotStates()
{
    m_bUnknown.fill(true);
    m_strReason.fill(QCoreApplication::translate("SlotStates", "尚未从驱动器读取"));
}

void CSlotStates::SetUnknown(int address, const QString &reason)
{
    if (!inSlots(address))
        return;
    m_bUnknown[address] = true;
    m_strReason[address] = reason;
    m_bOutOfRange[address] = false;
}

void CSlotStates::ReadFailed(int address, const QString &reason)
{
    if (inSlots(address) && m_bUnknown[address])
        m_strReason[address] = reason;
}

void CSlotStates::Read(int address)
{
    if (!inSlots(address))
        return;
    m_bUnknown[address] = false;
    m_strReason[address].clear();
    m_bOutOfRange[address] = false;
}

void CSlotStates::Loaded(int address, bool outOfRange)
{
    // Read comes first because it also clears the out-of-range mark, which would otherwise be lost
    // again.
    Read(address);
    if (inSlots(address))
        m_bOutOfRange[address] = outOfRange;
}

bool CSlotStates::IsUnknown(int address) const { return inSlots(address) && m_bUnknown[address]; }

QString CSlotStates::Reason(int address) const
{
    return IsUnknown(address) ? m_strReason[address] : QString();
}

bool CSlotStates::IsOutOfRange(int address) const { return inSlots(address) && m_bOutOfRange[address]; }

std::vector<int> CSlotStates::UnknownAmong(int first, int last) const
{
    std::vector<int> unknown;
    // The bounds are clamped to the slots, so a caller may pass a range reaching past either end;
    // first above last gives an empty list.
    for (int a = std::max(first, 0); a <= std::min(last, kParamSlotCount - 1); ++a)
        if (m_bUnknown[a])
            unknown.push_back(a);
    return unknown;
}
