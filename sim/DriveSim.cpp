// The simulated drive on a pseudo-terminal. libmodbus reads and checks the
// requests on the pty's master side; replies are built by answerRequest, and
// faults (lost requests, bad CRC, exceptions, delays, named faults on cue)
// are injected here. Several drives on the bus share the line, its faults
// and the request log; each has a DriveModel of its own.
#include "sim/DriveSim.h"

#include "sim/DriveModel.h"
#include "sim/NamedFaults.h"
#include "simports/PortRegistry.h"
#include "sim/PtyLine.h"
#include "sim/RtuReply.h"
#include "sim/StationList.h"
#include "common/ModbusCrc.h"

#include <modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace drivesim {

namespace {

constexpr std::size_t kLogLimit = 100000;
// The longest silence inside one request. Kept short so that a broken frame
// costs little more than itself.
constexpr uint32_t kByteTimeoutUs = 10000;

uint16_t word(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Time the frames of one exchange take on a real line: 8 data bits, the
// parity bit if any, start and stop bit a character, and after each of the two
// frames the silent interval that ends it, 3.5 characters, or 1.75 ms above
// 19200 baud where that would be shorter than a receiver can time.
std::chrono::microseconds wireTime(const FaultOptions &f, std::size_t bytes)
{
    if (f.wireBaud <= 0)
        return {};
    const double bitsPerChar = 10.0 + (f.wireParity == 'N' ? 0 : 1);
    const double charUs = bitsPerChar * 1e6 / f.wireBaud;
    const double gapUs = f.wireBaud > 19200 ? 1750.0 : 3.5 * charUs;
    return std::chrono::microseconds(
        static_cast<long long>(static_cast<double>(bytes) * charUs + 2 * gapUs));
}

} // namespace

// How long the serving thread waits for a request before it runs the drive's
// clock on by itself.
constexpr int kIdleStepMs = 20;

struct DriveSim::Impl {
    struct Drive {
        int station = 1;
        DriveModel model;
        uint64_t requests = 0; // for its station, broadcasts included
    };

    mutable std::mutex mutex; // guards everything below but the thread's own
    // The drives on the bus, in the order of their station numbers' list;
    // never empty.
    std::vector<std::unique_ptr<Drive>> drives;
    FaultOptions faults;
    std::vector<uint64_t> namedSeen; // matches of each named fault so far
    bool strictBroadcast = false;
    bool inputRegisters = false; // function 4 answered
    uint64_t requests = 0;
    uint64_t replies = 0; // written out whole
    std::deque<LoggedRequest> log;
    std::mt19937 rng{20240601};
    std::uniform_real_distribution<double> share{0.0, 1.0};
    std::string path;
    std::string publication;

    std::atomic<bool> running{false};
    PtyLine line;
    int masterFd = -1; // line.master()
    int wake[2] = {-1, -1};
    modbus_t *ctx = nullptr;
    std::thread thread;

    Drive *find(int station) const; // called with the mutex held
    modbus_t *newContext() const;
    void renewContext(int station); // a fresh context, on the same descriptor
    void serve();
    // arrived: when the request's first bytes came in. False: the drive
    // hangs up.
    bool handle(const uint8_t *req, int length, std::chrono::steady_clock::time_point arrived);
    // The steps of handle(), all but send() with the mutex held.
    struct LineFault {
        const NamedFault *named = nullptr; // the fault on cue that decides, if any
        bool lost = false;                 // no drive sees the request
        bool refused = false;              // answered with an exception
        int exceptionCode = 4;
    };
    std::vector<Drive *> reachedBy(const uint8_t *req, bool broadcast) const;
    void logRequest(const uint8_t *req, int length, const std::vector<Drive *> &targets);
    LineFault lineFaultFor(const uint8_t *req, int length);
    std::vector<uint8_t> answer(const uint8_t *req, int length, const std::vector<Drive *> &targets,
                                bool broadcast, const LineFault &fault);
    bool spoil(std::vector<uint8_t> &reply, const LineFault &fault);
    bool send(const std::vector<uint8_t> &reply);
    bool sleepFor(std::chrono::microseconds delay); // false when stopped meanwhile
    bool sleepUntil(std::chrono::steady_clock::time_point end);
    const NamedFault *namedFaultFor(const uint8_t *req, int length);
    void hangUp();
    void closeAll();
};

DriveSim::DriveSim(int station) : DriveSim(std::vector<int>{station}) {}

DriveSim::DriveSim(const std::vector<int> &stations) : d(std::make_unique<Impl>())
{
    if (!setStations(stations))
        throw std::invalid_argument("station numbers must be 1..247, none twice");
}

DriveSim::~DriveSim() { stop(); }

bool DriveSim::start(std::string *error)
{
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        d->closeAll();
        return false;
    };
    if (d->running)
        return true;
    if (!d->line.open(error)) {
        d->closeAll();
        return false;
    }
    d->masterFd = d->line.master();
    if (pipe2(d->wake, O_CLOEXEC) != 0)
        return fail("cannot create the wake-up pipe");
    d->ctx = d->newContext();
    if (!d->ctx)
        return fail("cannot create the Modbus context");
    d->path = d->line.path();
    d->running = true;
    d->thread = std::thread([this] { d->serve(); });
    return true;
}

void DriveSim::stop()
{
    if (d->thread.joinable()) {
        d->running = false;
        const char c = 'q';
        [[maybe_unused]] auto n = write(d->wake[1], &c, 1);
        d->thread.join();
    }
    d->running = false;
    d->closeAll();
    std::lock_guard lock(d->mutex);
    if (!d->publication.empty()) {
        portregistry::unpublish(d->publication);
        d->publication.clear();
    }
}

// libmodbus reads and checks the requests on the pty's master side. The line
// settings do not matter: a pty carries bytes at any baud rate and parity.
modbus_t *DriveSim::Impl::newContext() const
{
    modbus_t *c = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
    if (!c)
        return nullptr;
    modbus_set_socket(c, masterFd);
    modbus_set_byte_timeout(c, 0, kByteTimeoutUs);
    modbus_set_error_recovery(c, MODBUS_ERROR_RECOVERY_PROTOCOL);
    return c;
}

void DriveSim::Impl::closeAll()
{
    if (ctx) {
        modbus_set_socket(ctx, -1); // the descriptor is closed below
        modbus_free(ctx);
        ctx = nullptr;
    }
    line.close();
    masterFd = -1;
    for (int *fd : {&wake[0], &wake[1]})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

void DriveSim::Impl::renewContext(int station)
{
    if (modbus_t *fresh = newContext()) {
        modbus_set_socket(ctx, -1);
        modbus_free(ctx);
        ctx = fresh;
        if (station >= 0)
            modbus_set_slave(ctx, station);
    }
}

bool DriveSim::isRunning() const { return d->running; }

std::string DriveSim::portPath() const { return d->path; }

bool DriveSim::addName(const std::string &linkPath, std::string *error)
{
    return d->line.addName(linkPath, error);
}

bool DriveSim::publish()
{
    std::lock_guard lock(d->mutex);
    if (!d->running)
        return false;
    if (d->publication.empty())
        d->publication = portregistry::publish(d->path);
    return !d->publication.empty();
}

bool DriveSim::setStations(const std::vector<int> &stations)
{
    if (!validStations(stations))
        return false;
    std::lock_guard lock(d->mutex);
    auto &drives = d->drives;
    if (drives.size() > stations.size())
        drives.resize(stations.size());
    while (drives.size() < stations.size()) {
        auto drive = std::make_unique<Impl::Drive>();
        if (!drives.empty()) {
            drive->model.selectModel(drives.front()->model.model());
            drive->model.setTiming(drives.front()->model.timing());
            drive->model.setLoad(drives.front()->model.load());
        }
        drives.push_back(std::move(drive));
    }
    for (std::size_t i = 0; i < stations.size(); ++i)
        drives[i]->station = stations[i];
    return true;
}

std::vector<int> DriveSim::stations() const
{
    std::lock_guard lock(d->mutex);
    std::vector<int> numbers;
    for (const auto &drive : d->drives)
        numbers.push_back(drive->station);
    return numbers;
}

bool DriveSim::setStation(int station) { return setStations({station}); }

int DriveSim::station() const
{
    std::lock_guard lock(d->mutex);
    return d->drives.front()->station;
}

StationDrive DriveSim::drive(int station)
{
    std::lock_guard lock(d->mutex);
    if (!d->find(station))
        throw std::out_of_range("no drive with station number " + std::to_string(station));
    return StationDrive(this, station);
}

DriveSim::Impl::Drive *DriveSim::Impl::find(int station) const
{
    for (const auto &drive : drives)
        if (drive->station == station)
            return drive.get();
    return nullptr;
}

void DriveSim::setStrictBroadcast(bool strict)
{
    std::lock_guard lock(d->mutex);
    d->strictBroadcast = strict;
}

bool DriveSim::strictBroadcast() const
{
    std::lock_guard lock(d->mutex);
    return d->strictBroadcast;
}

void DriveSim::setInputRegisters(bool answered)
{
    std::lock_guard lock(d->mutex);
    d->inputRegisters = answered;
}

bool DriveSim::inputRegisters() const
{
    std::lock_guard lock(d->mutex);
    return d->inputRegisters;
}

void DriveSim::setFaults(const FaultOptions &faults)
{
    std::lock_guard lock(d->mutex);
    d->faults = faults;
    d->namedSeen.assign(faults.named.size(), 0);
}

FaultOptions DriveSim::faults() const
{
    std::lock_guard lock(d->mutex);
    return d->faults;
}

void DriveSim::setTiming(const Timing &timing)
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives)
        drive->model.setTiming(timing);
}

Timing DriveSim::timing() const
{
    std::lock_guard lock(d->mutex);
    return d->drives.front()->model.timing();
}

void DriveSim::setLoad(const LoadSettings &load)
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives)
        drive->model.setLoad(load);
}

LoadSettings DriveSim::load() const
{
    std::lock_guard lock(d->mutex);
    return d->drives.front()->model.load();
}

bool DriveSim::setModel(const std::string &model)
{
    std::lock_guard lock(d->mutex);
    // The same table for all: it is there for every drive or for none.
    bool ok = true;
    for (const auto &drive : d->drives)
        ok = drive->model.selectModel(model) && ok;
    return ok;
}

std::string DriveSim::model() const
{
    std::lock_guard lock(d->mutex);
    return d->drives.front()->model.model();
}

void DriveSim::powerCycle()
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives)
        drive->model.powerCycle();
}

void DriveSim::setAlarms(uint16_t first, uint16_t second)
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives) {
        drive->model.poke(drivereg::kAlarm1, first);
        drive->model.poke(drivereg::kAlarm2, second);
    }
}

void DriveSim::raiseAlarm(uint16_t code)
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives)
        drive->model.raiseAlarm(code);
}

void DriveSim::setRegister(uint16_t address, uint16_t value)
{
    std::lock_guard lock(d->mutex);
    for (const auto &drive : d->drives)
        drive->model.poke(address, value);
}

uint16_t DriveSim::registerValue(uint16_t address) const
{
    std::lock_guard lock(d->mutex);
    DriveModel &model = d->drives.front()->model;
    model.advance(DriveModel::Clock::now());
    return model.peek(address);
}

uint64_t DriveSim::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

uint64_t DriveSim::replyCount() const
{
    std::lock_guard lock(d->mutex);
    return d->replies;
}

std::vector<LoggedRequest> DriveSim::requests() const
{
    std::lock_guard lock(d->mutex);
    return {d->log.begin(), d->log.end()};
}

void DriveSim::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

uint64_t DriveSim::saveCount() const
{
    std::lock_guard lock(d->mutex);
    return d->drives.front()->model.saveCount();
}

// fn on this station's drive model under the simulator's lock; none when
// the station has gone from the bus.
template <typename R, typename Fn>
R StationDrive::with(R none, Fn fn) const
{
    std::lock_guard lock(m_sim->d->mutex);
    auto *drive = m_sim->d->find(m_station);
    return drive ? fn(*drive) : none;
}

bool StationDrive::setModel(const std::string &model)
{
    return with(false, [&](auto &drive) { return drive.model.selectModel(model); });
}

std::string StationDrive::model() const
{
    return with(std::string(), [](auto &drive) { return drive.model.model(); });
}

void StationDrive::setTiming(const Timing &timing)
{
    with(0, [&](auto &drive) { return drive.model.setTiming(timing), 0; });
}

void StationDrive::setLoad(const LoadSettings &load)
{
    with(0, [&](auto &drive) { return drive.model.setLoad(load), 0; });
}

void StationDrive::powerCycle()
{
    with(0, [](auto &drive) { return drive.model.powerCycle(), 0; });
}

void StationDrive::setAlarms(uint16_t first, uint16_t second)
{
    with(0, [&](auto &drive) {
        drive.model.poke(drivereg::kAlarm1, first);
        drive.model.poke(drivereg::kAlarm2, second);
        return 0;
    });
}

void StationDrive::raiseAlarm(uint16_t code)
{
    with(0, [&](auto &drive) { return drive.model.raiseAlarm(code), 0; });
}

void StationDrive::setRegister(uint16_t address, uint16_t value)
{
    with(0, [&](auto &drive) { return drive.model.poke(address, value), 0; });
}

uint16_t StationDrive::registerValue(uint16_t address) const
{
    return with(uint16_t(0), [&](auto &drive) {
        drive.model.advance(DriveModel::Clock::now());
        return drive.model.peek(address);
    });
}

uint64_t StationDrive::saveCount() const
{
    return with(uint64_t(0), [](auto &drive) { return drive.model.saveCount(); });
}

uint64_t StationDrive::requestCount() const
{
    return with(uint64_t(0), [](auto &drive) { return drive.requests; });
}

std::vector<LoggedRequest> StationDrive::requests() const
{
    std::lock_guard lock(m_sim->d->mutex);
    std::vector<LoggedRequest> taken;
    if (m_sim->d->find(m_station))
        for (const LoggedRequest &r : m_sim->d->log)
            if (r.station == m_station || r.station == 0)
                taken.push_back(r);
    return taken;
}

void DriveSim::Impl::serve()
{
    // Replies held back to emulate a line are timed to a few microseconds,
    // not to the default slack of 50.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    int applied = -1;
    while (running) {
        pollfd fds[3] = {{masterFd, POLLIN, 0}, {wake[0], POLLIN, 0}, {line.closeNotice(), POLLIN, 0}};
        // The drive's clock keeps running while nobody asks, so that a
        // request after a long quiet spell finds the motor where it is
        // instead of making the drive catch up on all of it at once.
        const int ready = poll(fds, 3, kIdleStepMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents || !running)
            break;
        // A master closed the line, or (without close notices) the line is
        // quiet: when nobody holds it any more, the next master finds it as
        // the first one did. What a master sent before it went is served
        // first, as a drive does (a broadcast write is sent and the port
        // closed at once). A hang-up on the master side means that the
        // simulator's own end could not be opened again meanwhile.
        const bool waiting = fds[0].revents & POLLIN;
        const bool hungUp = (fds[0].revents & POLLHUP) && !waiting;
        if (!waiting && (fds[2].revents || hungUp || (ready == 0 && fds[2].fd < 0))) {
            if (line.tidyIfLeft())
                renewContext(applied);
            else if (hungUp && !sleepFor(std::chrono::milliseconds(kIdleStepMs)))
                break;
        }
        if (ready == 0) {
            std::lock_guard lock(mutex);
            for (const auto &drive : drives)
                drive->model.advance(std::chrono::steady_clock::now());
            continue;
        }
        if (!waiting)
            continue;
        // A request's time on the line starts with its first byte, before
        // the simulator has read and checked it.
        const auto arrived = std::chrono::steady_clock::now();
        // libmodbus takes the frames for one station (and address 0); those
        // for the other drives of the bus come through as skipped.
        {
            std::lock_guard lock(mutex);
            if (drives.front()->station != applied)
                modbus_set_slave(ctx, applied = drives.front()->station);
        }
        const int rc = modbus_receive(ctx, req);
        if (rc > 0) {
            if (!handle(req, rc, arrived)) {
                hangUp();
                break;
            }
        } else if (rc == 0) {
            // A whole request for another station, skipped. libmodbus would
            // now take the next frame for that station's reply, but nobody
            // else answers on a pty: the next frame is a request, maybe ours.
            // A fresh context reads it as one.
            renewContext(applied);
            // libmodbus has read the skipped frame whole into req, as long as
            // its function says, without checking its CRC: when it is for
            // another drive of the bus, that is checked here.
            const int length = requestFrameLength(req);
            bool another = false;
            {
                std::lock_guard lock(mutex);
                another = drives.size() > 1 && find(req[0]);
            }
            if (another && length <= MODBUS_RTU_MAX_ADU_LENGTH &&
                modbuscrc::frameCrcOk(req, std::size_t(length)) &&
                !handle(req, length, arrived)) {
                hangUp();
                break;
            }
        } else if (errno != EMBBADCRC && errno != ETIMEDOUT && errno != EMBBADDATA) {
            sleepFor(std::chrono::milliseconds(10)); // the pty failed; do not spin
        }
    }
}

// The named fault that decides this request, if any; every fault that
// matches counts it. Called with the mutex held.
const NamedFault *DriveSim::Impl::namedFaultFor(const uint8_t *req, int length)
{
    const NamedFault *hit = nullptr;
    for (std::size_t i = 0; i < faults.named.size(); ++i) {
        const NamedFault &f = faults.named[i];
        if (!faultMatches(f, req, length))
            continue;
        ++namedSeen[i];
        if (!hit && (f.nth == 0 || namedSeen[i] == f.nth))
            hit = &f;
    }
    return hit;
}

// The drive goes off the line: closing the master side is a hang-up for
// whoever has the device open. stop() cleans up the rest.
void DriveSim::Impl::hangUp()
{
    // A hang-up throws away what the other side has not read yet, so the
    // last reply is given a moment (at most a second) to be taken first. The
    // pty passes written bytes on a little later: a queue that reads empty
    // at once may not have been filled yet.
    bool arrived = false;
    for (int ms = 0; ms < 1000 && running; ++ms) {
        const int unread = line.unread();
        if (unread < 0)
            break;
        arrived = arrived || unread > 0;
        if (unread == 0 && (arrived || ms >= 50))
            break;
        sleepFor(std::chrono::milliseconds(1));
    }
    modbus_set_socket(ctx, -1);
    line.close();
    masterFd = -1;
    running = false;
}

// One request, from the drives it reaches to its reply on the line. False:
// the drive hangs up.
bool DriveSim::Impl::handle(const uint8_t *req, int length,
                            std::chrono::steady_clock::time_point arrived)
{
    std::vector<uint8_t> reply;
    std::chrono::microseconds delay{};
    bool hangUpAfter = false;
    {
        std::lock_guard lock(mutex);
        const bool broadcast = isBroadcast(req, strictBroadcast || drives.size() > 1);
        const std::vector<Drive *> targets = reachedBy(req, broadcast);
        if (targets.empty())
            return true; // renumbered while the frame came in: not ours now
        logRequest(req, length, targets);
        const LineFault fault = lineFaultFor(req, length);
        if (fault.lost)
            return true; // lost on the way: no drive saw it
        reply = answer(req, length, targets, broadcast, fault);
        hangUpAfter = spoil(reply, fault);
        if (reply.empty())
            return !hangUpAfter;
        delay = std::chrono::milliseconds(faults.extraDelayMs) +
                wireTime(faults, static_cast<std::size_t>(length) + reply.size());
    }
    if (delay.count() > 0 && !sleepUntil(arrived + delay))
        return true;
    send(reply);
    return !hangUpAfter;
}

// Address 0 reaches every drive; a read for it is meant for the one drive on
// a point-to-point cable, unless the drive is strict. Any other address
// reaches the drive with that number, if there is one.
std::vector<DriveSim::Impl::Drive *> DriveSim::Impl::reachedBy(const uint8_t *req,
                                                               bool broadcast) const
{
    std::vector<Drive *> targets;
    if (req[0] == 0) {
        for (const auto &drive : drives)
            targets.push_back(drive.get());
        if (!broadcast)
            targets.resize(1);
    } else if (Drive *drive = find(req[0])) {
        targets.push_back(drive);
    }
    return targets;
}

void DriveSim::Impl::logRequest(const uint8_t *req, int length,
                                const std::vector<Drive *> &targets)
{
    for (Drive *drive : targets)
        ++drive->requests;
    ++requests;
    LoggedRequest entry;
    entry.station = req[0];
    entry.function = req[1];
    if (length >= 8) {
        entry.address = word(req + 2);
        entry.count = req[1] == 6 ? 1 : word(req + 4);
    }
    if (req[1] == 6 && length >= 8)
        entry.values.push_back(word(req + 4));
    else if (req[1] == 16 && length >= 9)
        for (int i = 0; i < req[6] / 2 && 7 + 2 * i + 1 < length - 2; ++i)
            entry.values.push_back(word(req + 7 + 2 * i));
    log.push_back(std::move(entry));
    if (log.size() > kLogLimit)
        log.pop_front();
}

// The fault is the line's: it decides for every drive the request reaches. A
// named fault on cue goes before the random shares.
DriveSim::Impl::LineFault DriveSim::Impl::lineFaultFor(const uint8_t *req, int length)
{
    LineFault fault;
    fault.named = namedFaultFor(req, length);
    if (!fault.named && share(rng) < faults.lostShare) {
        fault.lost = true;
        return fault;
    }
    fault.refused = fault.named ? fault.named->kind == NamedFault::Kind::Exception
                                : share(rng) < faults.exceptionShare;
    fault.exceptionCode = fault.named ? fault.named->exceptionCode : faults.exceptionCode;
    return fault;
}

// The drives' answer to a request the line let through. At most one of them
// answers; a broadcast is carried out by all and answered by none.
std::vector<uint8_t> DriveSim::Impl::answer(const uint8_t *req, int length,
                                            const std::vector<Drive *> &targets, bool broadcast,
                                            const LineFault &fault)
{
    // A reply echoes the request's address: a read for address 0 is
    // answered from address 0.
    const int from = faults.replyStation >= 0 ? faults.replyStation : req[0];
    const auto now = DriveModel::Clock::now();
    for (Drive *drive : targets)
        drive->model.heardFromMaster(now);
    if (fault.refused)
        return broadcast ? std::vector<uint8_t>{}
                         : exceptionReply(from, req[1], fault.exceptionCode);
    std::vector<uint8_t> reply;
    for (Drive *drive : targets)
        reply = answerRequest(drive->model, req, length, from, broadcast, now, inputRegisters);
    return reply;
}

// What the line does to the reply on its way back. True: the drive hangs up
// after it.
bool DriveSim::Impl::spoil(std::vector<uint8_t> &reply, const LineFault &fault)
{
    if (const NamedFault *f = fault.named) {
        if (f->kind == NamedFault::Kind::LoseReply)
            reply.clear();
        malformReply(reply, f->kind);
        return f->kind == NamedFault::Kind::HangUp;
    }
    if (!reply.empty() && share(rng) < faults.badCrcShare)
        reply.back() ^= 0x5A;
    return false;
}

// Writes the reply whole; false when the line or the simulator went first.
bool DriveSim::Impl::send(const std::vector<uint8_t> &reply)
{
    const uint8_t *p = reply.data();
    std::size_t left = reply.size();
    while (left > 0) {
        const ssize_t n = write(masterFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The pty's input is full of replies nobody read: wait for room,
            // or for stop().
            pollfd fds[2] = {{masterFd, POLLOUT, 0}, {wake[0], POLLIN, 0}};
            if ((poll(fds, 2, -1) < 0 && errno != EINTR) || fds[1].revents ||
                (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    std::lock_guard lock(mutex);
    ++replies;
    return true;
}

bool DriveSim::Impl::sleepUntil(std::chrono::steady_clock::time_point end)
{
    const auto left = end - std::chrono::steady_clock::now();
    return sleepFor(std::chrono::duration_cast<std::chrono::microseconds>(
        std::max(left, decltype(left)::zero())));
}

bool DriveSim::Impl::sleepFor(std::chrono::microseconds delay)
{
    pollfd fd{wake[0], POLLIN, 0};
    const timespec ts{static_cast<time_t>(delay.count() / 1000000),
                      static_cast<long>(delay.count() % 1000000) * 1000};
    return ppoll(&fd, 1, &ts, nullptr) == 0 && running;
}

} // namespace drivesim
