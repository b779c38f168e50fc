#pragma once
// What the parameter window knows of each value slot beyond the value: that
// it holds no value at all (unknown), and that a parameter file put a value
// outside the parameter's range into it.
//
// A slot is unknown until the drive's value is read into it, and again after
// a write whose read-back failed (the drive may hold the old value or the new
// one). Such a slot is shown as "?" and is never saved to a file or sent to
// the drive. A value read from the drive or set by a file makes it known.

#include "params/ParamSlots.h"

#include <QString>
#include <array>
#include <vector>

class CSlotStates {
public:
    CSlotStates(); // every slot unknown: nothing has been read yet

    // The slot holds no value, for this reason ("驱动器无应答").
    void SetUnknown(int address, const QString &reason);
    // A read that would have filled the slot failed: a slot still unknown
    // gets the newer reason; a slot holding a value keeps it.
    void ReadFailed(int address, const QString &reason);
    // The slot holds the drive's value now.
    void Read(int address);
    // A parameter file set the slot; outOfRange: outside the parameter's range.
    void Loaded(int address, bool outOfRange);

    bool IsUnknown(int address) const;
    QString Reason(int address) const; // empty for a known slot
    bool IsOutOfRange(int address) const;
    // The unknown slots among first..last, in address order.
    std::vector<int> UnknownAmong(int first, int last) const;

private:
    static bool inSlots(int address) { return address >= 0 && address < kParamSlotCount; }

    std::array<bool, kParamSlotCount> m_bUnknown{};
    std::array<QString, kParamSlotCount> m_strReason;
    std::array<bool, kParamSlotCount> m_bOutOfRange{};
};
