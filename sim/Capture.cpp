/*
 * Records servo signals into the register file at a fixed spacing of control periods. arm() reads
 * the set-up and leaves the capture waiting, start() turns waiting into recording, and afterTick()
 * counts down to each sample and ends the recording after the last. A start() without a preceding
 * arm() that found a signal does nothing.
 */
#include "sim/Capture.h"

#include "common/DriveSignals.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace drivesim {

int Capture::pointsFor(int channels) { return drivereg::captureSamples(channels); }

void Capture::arm(std::uint16_t *regs)
{
    m_regs = regs;
    // The recorded channels are those with a signal, packed in CH1..CH4 order.
    m_channels = 0;
    for (int k = 1; k <= 4; ++k)
        if (const std::uint16_t signal = regs[drivereg::captureSignalRegister(k)])
            m_signals[m_channels++] = signal;
    m_points = pointsFor(m_channels);
    m_count = 0;
    m_recording = false;
    m_waiting = m_channels > 0;
    // The drive samples on its control periods: the interval is rounded to them.
    const int us = static_cast<std::int16_t>(regs[kInterval]);
    // Intervals below 100, negative ones included, count as 100 microseconds.
    const double ticks = std::round(std::max(us, 100) * 1e-6 / ServoModel::kTick);
    m_intervalTicks = std::max<std::int64_t>(1, static_cast<std::int64_t>(ticks));
    std::fill_n(regs + kMemory, kMemoryRegisters, 0);
}

void Capture::start()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_recording = true;
    // Zero makes the very next afterTick() take the first sample.
    m_ticksToNext = 0;
}

std::int64_t Capture::ticksToFinish() const
{
    if (!m_recording)
        return 0;
    // With 3 points, 2 ticks apart and no countdown left, samples fall on ticks 1, 3 and 5: 0 + 1
    // + 2 * 2 = 5.
    return m_ticksToNext + 1 + std::int64_t(m_points - m_count - 1) * m_intervalTicks;
}

void Capture::afterTick(ServoModel &servo)
{
    if (!m_recording)
        return;
    if (m_ticksToNext > 0) {
        --m_ticksToNext;
        return;
    }
    // The sampling tick is itself part of the interval, hence one less.
    m_ticksToNext = m_intervalTicks - 1;
    for (int c = 0; c < m_channels; ++c) {
        const double v = servo.signal(m_signals[c]);
        const std::uint32_t word =
            drivesignal::recordedAsInteger(m_signals[c])
                ? static_cast<std::uint32_t>(static_cast<std::int64_t>(v)) // wraps in 32 bits
                : std::bit_cast<std::uint32_t>(static_cast<float>(v));
        // Each channel owns a block of m_points samples: with 1000 points, sample 5 of the second
        // channel starts 2010 registers in.
        const std::uint32_t address = kMemory + 2 * std::uint32_t(m_points * c + m_count);
        m_regs[address] = static_cast<std::uint16_t>(word & 0xFFFF);
        m_regs[address + 1] = static_cast<std::uint16_t>(word >> 16);
    }
    if (++m_count >= m_points)
        m_recording = false;
}

} // namespace drivesim
