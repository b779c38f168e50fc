#pragma once
// CLinkport's reading of a drive's reply, on any reply: a peer on a pty
// answers the one request of a fresh link with the given bytes, and the call's
// outcome must fit them:
// - a call that succeeds had a whole reply of the right shape, from the
//   station asked, with a valid CRC, and gives exactly what that reply holds;
// - a block write that reports a refusal had a valid exception reply;
// - a call that throws says a reply problem (time-out, CRC, exception,
//   station, frame), never a port or request problem, and an exception
//   carries the code of a valid exception reply.
// Used by the fuzz target and by the tests on the inputs kept beside it.
//
// Input: byte 0 the call (bits 0-1: BatchRead, ReadValue, WriteValue,
// BatchWrite; bit 6: the writes' throwing forms WriteRegister and
// WriteRegisters instead; bit 7: append a valid CRC to the reply), byte 1 the register
// count, byte 2 the station, the rest the reply.

#include "common/ModbusCrc.h"
#include "linkport/CLinkport.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace linkreply {

class Peer {
public:
    Peer()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        char name[128];
        if (ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_path = name;
        // Held open so the pty stays up between the links.
        m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0)
            return;
        m_thread = std::thread([this] { serve(); });
        m_ok = true;
    }

    ~Peer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    bool ok() const { return m_ok; }

    // Empty when the outcome of the call fits the reply, else what is wrong.
    std::string check(const uint8_t *data, size_t size)
    {
        if (size < 3)
            return {};
        const int call = data[0] & 3;
        const bool fixCrc = data[0] & 0x80;
        const bool throwing = data[0] & 0x40;
        const int maxCount = call == 3 ? 123 : 125;
        const uint16_t count = call == 1 || call == 2 ? 1 : uint16_t(1 + data[1] % maxCount);
        const uint8_t station = uint8_t(1 + data[2] % 247);
        std::vector<uint8_t> reply(data + 3, data + size);
        if (fixCrc) {
            const uint16_t crc = modbuscrc::crc16(reply.data(), reply.size());
            reply.push_back(uint8_t(crc & 0xFF));
            reply.push_back(uint8_t(crc >> 8));
        }
        constexpr uint16_t kFirst = 100;
        constexpr uint16_t kValue = 0x1234;
        const uint8_t function = call <= 1 ? 3 : call == 2 ? 6 : 16;
        std::vector<uint8_t> request{station, function, 0, kFirst};
        if (function == 6) {
            request.push_back(kValue >> 8);
            request.push_back(kValue & 0xFF);
        } else {
            request.push_back(uint8_t(count >> 8));
            request.push_back(uint8_t(count & 0xFF));
        }
        std::vector<uint8_t> data16;
        for (int i = 0; i < count; ++i) {
            data16.push_back(uint8_t(i));
            data16.push_back(uint8_t(0xA0 + i));
        }
        const size_t requestLength = function == 16 ? 9 + data16.size() : 8;
        arm(reply, requestLength);

        CLinkport link;
        link.ConfigCom(m_path.c_str(), "115200", "8", "NONe", "1");
        if (!link.OpenCom())
            return "cannot open the pty: " + link.LastOpenError();
        link.SetReceiveTimeOut(3);

        // Whether reply starts with a whole frame of n bytes from the
        // station with a valid CRC.
        auto whole = [&](size_t n) {
            return reply.size() >= n && reply[0] == station &&
                   modbuscrc::frameCrcOk(reply.data(), n);
        };
        auto echoes = [&] {
            return whole(8) && std::equal(request.begin(), request.end(), reply.begin());
        };
        std::string failure;
        try {
            switch (call) {
            case 0: {
                const std::vector<uint8_t> frame = link.BatchRead(station, kFirst, count);
                const size_t n = 2u * count + 5;
                if (frame.size() != n || !whole(n) || !std::equal(frame.begin(), frame.end(), reply.begin()) ||
                    frame[1] != 3 || frame[2] != 2 * count)
                    failure = "BatchRead gave a frame that is not the reply to it";
                break;
            }
            case 1: {
                const int16_t value = link.ReadValue(station, kFirst);
                if (value != -1 && !(whole(7) && reply[1] == 3 && reply[2] == 2 &&
                                     value == int16_t(reply[3] << 8 | reply[4])))
                    failure = "ReadValue gave a value no valid reply holds";
                break;
            }
            case 2: {
                if (throwing) {
                    link.WriteRegister(station, kFirst, int16_t(kValue));
                    if (!echoes())
                        failure = "WriteRegister succeeded without the echo of its request";
                    break;
                }
                const int16_t value = link.WriteValue(station, kFirst, int16_t(kValue));
                if (value != -1 && (value != int16_t(kValue) || !echoes()))
                    failure = "WriteValue succeeded without the echo of its request";
                break;
            }
            default: {
                if (throwing) {
                    link.WriteRegisters(station, kFirst, count, data16);
                    if (!echoes())
                        failure = "WriteRegisters succeeded without the echo of its request";
                    break;
                }
                const int16_t result = link.BatchWrite(station, kFirst, count, data16);
                if (result == -1 && !(whole(5) && reply[1] == 0x90))
                    failure = "BatchWrite reported a refusal without an exception reply";
                else if (result != -1 && (result != count || !echoes()))
                    failure = "BatchWrite succeeded without the echo of its request";
            }
            }
        } catch (const CLinkError &e) {
            switch (e.kind()) {
            case LinkErrorKind::Exception:
                if (!(whole(5) && reply[1] == (function | 0x80) && e.exceptionCode() == reply[2]))
                    failure = "an exception without a valid exception reply";
                break;
            case LinkErrorKind::Timeout:
            case LinkErrorKind::BadCrc:
            case LinkErrorKind::WrongAddress:
            case LinkErrorKind::BadFrame:
                break;
            default:
                failure = std::string("a reply made the call fail with: ") + e.what();
            }
        }
        disarm();
        return failure;
    }

private:
    void arm(const std::vector<uint8_t> &reply, size_t requestLength)
    {
        std::lock_guard lock(m_mutex);
        m_reply = reply;
        m_requestLength = requestLength;
        m_armed = true;
        m_cv.notify_all();
    }

    // Waits until the peer answered or gave up, so that no reply of this
    // call arrives during the next.
    void disarm()
    {
        std::unique_lock lock(m_mutex);
        m_armed = false;
        m_cv.wait(lock, [&] { return !m_busy; });
    }

    void serve()
    {
        std::vector<uint8_t> request;
        for (;;) {
            std::vector<uint8_t> reply;
            size_t length = 0;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stop || m_armed; });
                if (m_stop)
                    return;
                m_busy = true;
                reply = m_reply;
                length = m_requestLength;
            }
            request.clear();
            bool answered = false;
            while (!answered) {
                {
                    std::lock_guard lock(m_mutex);
                    if (m_stop || !m_armed)
                        break;
                }
                pollfd p{m_master, POLLIN, 0};
                if (poll(&p, 1, 5) <= 0)
                    continue;
                uint8_t buf[512];
                const ssize_t n = read(m_master, buf, sizeof buf);
                if (n <= 0)
                    continue;
                request.insert(request.end(), buf, buf + n);
                if (request.size() >= length) {
                    if (!reply.empty() && write(m_master, reply.data(), reply.size()) < 0)
                        std::perror("reply peer");
                    answered = true;
                }
            }
            // A request the peer did not wait for must not count for the next.
            for (pollfd p{m_master, POLLIN, 0}; poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
                uint8_t buf[512];
                if (read(m_master, buf, sizeof buf) <= 0)
                    break;
            }
            std::lock_guard lock(m_mutex);
            m_armed = false;
            m_busy = false;
            m_cv.notify_all();
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    bool m_ok = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<uint8_t> m_reply;
    size_t m_requestLength = 0;
    bool m_armed = false;
    bool m_busy = false;
    bool m_stop = false;
};

} // namespace linkreply
