#pragma once
// What the parameter window knows of the drive's own values, beside the values
// it shows: the value each register held when it was last read from the drive
// (or written to it and taken), and which addresses a loaded parameter file
// set to something else. Those are marked in the list until the drive and
// the window agree again.
//
// The drive keeps 16 bits per register, so values are compared as the signed
// 16-bit values a download would send. The drive's status registers (its
// monitor block and the alarm code) change by themselves and are never marked.

#include "params/ParamSlots.h"

#include <array>
#include <cstdint>

class CDriveValues {
public:
    using Values = std::array<std::int32_t, kParamSlotCount>;

    // The drive holds value at address (it was read back, or written and
    // taken): the address is no longer marked.
    void Took(int address, std::int32_t value);

    // After a file load into values: marks every address 0..n-1 whose value
    // differs from the drive's, unmarks the others. An address never read
    // from the drive has nothing to differ from and is not marked. Returns
    // how many are marked.
    int MarkDiffering(const Values &values, int n);

    // The drive's value is not known any more (a write whose read-back
    // failed): nothing to differ from, not marked.
    void Forget(int address);

    // After a local change the drive has not confirmed: the address is
    // marked when value differs from the drive's.
    void Remark(int address, std::int32_t value);

    bool IsMarked(int address) const;
    bool IsKnown(int address) const;
    // The drive's value at address, sign-extended; 0 when not known.
    std::int32_t DriveValue(int address) const;

    // True for the registers that change by themselves.
    static bool IsStatusRegister(int address);

private:
    static bool inSlots(int address) { return address >= 0 && address < kParamSlotCount; }
    bool differs(int address, std::int32_t value) const;

    Values m_nDrive{};
    std::array<bool, kParamSlotCount> m_bKnown{};
    std::array<bool, kParamSlotCount> m_bMarked{};
};
