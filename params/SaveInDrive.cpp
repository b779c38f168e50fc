/*
 * Sends the save word, then lets the caller ask poll by poll whether the drive has finished. Start
 * or Restart sets the device, the status register and the count that Next works with.
 */
#include "params/SaveInDrive.h"

#include "common/DriveCommands.h"
#include "linkport/LinkRetry.h"

namespace drivesave {

std::optional<Failed> SavePoll::Start(CLinkport &link, std::uint8_t device, const QString &model)
{
    Restart(device, model);
    try {
        linkretry::writeCommand(link, device, drivereg::kSaveCommand, DRIVE_SAVE_WORD);
    } catch (const CLinkError &e) {
        return Failed{drivereg::kSaveCommand, e};
    }
    return std::nullopt;
}

void SavePoll::Restart(std::uint8_t device, const QString &model)
{
    m_device = device;
    m_statusReg = drivereg::saveStatusRegister(model);
    m_attempt = 0;
}

Poll SavePoll::Next(CLinkport *link)
{
    Poll p;
    std::optional<std::int16_t> status;
    // A failed first read does not skip the second. Only a reading of m_statusReg can decide the
    // result.
    for (const std::uint16_t reg : {drivereg::kSaveStatus, m_statusReg}) {
        try {
            if (!link)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            const std::int16_t value = linkretry::readValue(*link, m_device, reg);
            if (reg == m_statusReg)
                status = value;
        } catch (const CLinkError &e) {
            if (!p.failed)
                p.failed = Failed{reg, e};
        }
    }
    ++m_attempt;
    // A failed status read leaves status empty, which never equals 0. Testing for 0 first lets the
    // tenth poll still report Saved.
    if (status == 0)
        p.state = Poll::Saved;
    else if (m_attempt >= kAttempts)
        p.state = Poll::NotSaved;
    return p;
}

} // namespace drivesave
