#pragma once
// A small Modbus RTU slave on a pty for the link's tests: station 1 with a
// register file, answering function 3 (read), 6 and 16 (write) and function 4
// (read input registers) with a normal reply of the register's value, as a
// drive that knows function 4 does. The simulator answers function 4 with an
// exception; this one sends the 7-byte answer the link must recognise too.
// It can lose the reply of chosen reads and logs every request it took.

#include "common/ModbusCrc.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace linktest {

class ValueMarkerSlave {
public:
    static constexpr std::uint8_t kStation = 1;

    ValueMarkerSlave()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        char name[128];
        if (ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_path = name;
        // Held open so that the master side reads no EIO between the link's opens.
        m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0)
            return;
        // Raw from the start: a line that echoes would hand the slave its own
        // replies.
        termios raw{};
        if (tcgetattr(m_slave, &raw) != 0)
            return;
        cfmakeraw(&raw);
        if (tcsetattr(m_slave, TCSANOW, &raw) != 0)
            return;
        m_thread = std::thread([this] { serve(); });
        m_ok = true;
    }

    ~ValueMarkerSlave()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    bool ok() const { return m_ok; }
    const std::string &path() const { return m_path; }

    void setRegister(std::uint16_t address, std::uint16_t value)
    {
        std::lock_guard lock(m_mutex);
        m_regs[address] = value;
    }
    // The replies of these reads (function 3, 1 = the first) are never sent.
    void loseReads(std::set<int> nth)
    {
        std::lock_guard lock(m_mutex);
        m_lostReads = std::move(nth);
        m_reads = 0;
    }
    // The function of every request taken, in order.
    std::vector<int> functions() const
    {
        std::lock_guard lock(m_mutex);
        return m_functions;
    }

private:
    static std::uint16_t word(const std::uint8_t *p) { return std::uint16_t(p[0] << 8 | p[1]); }

    // Length of the request at the start of bytes, 0 while it is not whole.
    static size_t requestLength(const std::vector<std::uint8_t> &bytes)
    {
        if (bytes.size() < 2)
            return 0;
        size_t n = 8;
        if (bytes[1] == 16) {
            if (bytes.size() < 7)
                return 0;
            n = 9 + bytes[6];
        }
        return bytes.size() >= n ? n : 0;
    }

    std::vector<std::uint8_t> answer(const std::uint8_t *req)
    {
        std::lock_guard lock(m_mutex);
        const int function = req[1];
        m_functions.push_back(function);
        std::vector<std::uint8_t> reply(req, req + 2);
        if (function == 3 || function == 4) {
            const std::uint16_t first = word(req + 2), count = word(req + 4);
            if (function == 3 && m_lostReads.count(++m_reads))
                return {};
            reply.push_back(std::uint8_t(2 * count));
            for (std::uint16_t i = 0; i < count && i < 125; ++i) {
                const std::uint16_t v = m_regs[std::uint16_t(first + i)];
                reply.push_back(std::uint8_t(v >> 8));
                reply.push_back(std::uint8_t(v & 0xFF));
            }
        } else if (function == 6 || function == 16) {
            if (function == 6)
                m_regs[word(req + 2)] = word(req + 4);
            else
                for (std::uint16_t i = 0; i < word(req + 4); ++i)
                    m_regs[std::uint16_t(word(req + 2) + i)] = word(req + 7 + 2 * i);
            reply.assign(req, req + 6);
        } else {
            reply = {req[0], std::uint8_t(function | 0x80), 1};
        }
        const std::uint16_t crc = modbuscrc::crc16(reply.data(), reply.size());
        reply.push_back(std::uint8_t(crc & 0xFF));
        reply.push_back(std::uint8_t(crc >> 8));
        return reply;
    }

    void serve()
    {
        std::vector<std::uint8_t> in;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                continue;
            std::uint8_t buf[512];
            const ssize_t n = read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            in.insert(in.end(), buf, buf + n);
            while (const size_t length = requestLength(in)) {
                if (!modbuscrc::frameCrcOk(in.data(), length)) {
                    in.clear(); // out of step: wait for the next request
                    break;
                }
                if (in[0] == kStation) {
                    const std::vector<std::uint8_t> reply = answer(in.data());
                    if (!reply.empty() && write(m_master, reply.data(), reply.size()) < 0)
                        std::perror("value marker slave");
                }
                in.erase(in.begin(), in.begin() + long(length));
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::uint16_t m_regs[65536] = {};
    std::set<int> m_lostReads;
    int m_reads = 0;
    std::vector<int> m_functions;
};

} // namespace linktest
