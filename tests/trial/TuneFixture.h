#pragma once
// The tuning assistant against a simulated drive on a pseudo-terminal: the
// link reaches the drive through a path of its own (a symbolic link to the
// pty), so the adapter can be pulled and plugged back in with the same drive
// (its registers and its motor as they were) behind the same path, or
// another drive plugged in its place.

#include "sim/DriveSim.h"
#include "trial/TuneAssistant.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CLinkport;

class TuneFixture {
public:
    TuneFixture();
    ~TuneFixture();

    // false (with a warning) when the simulator, the port or the database
    // cannot start. baud 0: the pty's own speed (no wire delay).
    // model: the drive's, as the connection dialog names it.
    bool start(const drivesim::LoadSettings &load, int wireBaud = 0, const std::string &model = "KTA_X");
    // The adapter pulled: the drive stops answering and its path is gone.
    void unplug();
    // The same drive back behind the same path.
    bool plugBack();
    // Another drive of the same model behind the same path, at its factory
    // values but for the registers given.
    bool plugOther(const std::map<std::uint16_t, std::uint16_t> &registers);

    drivesim::DriveSim &sim() { return *m_sim; }
    drivesim::DriveSim &other() { return *m_other; }
    CLinkport *link() const { return m_link.get(); }
    // The options a tuning page would give: the motor and the ranges from
    // the drive database, the move the drive holds on 运行参数.
    const tune::TuneOptions &options() const { return m_options; }

    // The registers the assistant may touch, as the drive holds them now.
    std::map<std::uint16_t, std::uint16_t> touched() const { return touched(*m_sim); }
    static std::map<std::uint16_t, std::uint16_t> touched(drivesim::DriveSim &sim);

    // Runs the assistant to its end (bounded); onRow is called on the test's
    // thread for every row as it comes. Nothing when it did not finish.
    std::optional<tune::TuneResult> run(tune::TuneAssistant &assistant, const tune::TuneOptions &options,
                                        const std::function<void(const tune::TuneRun &)> &onRow = {},
                                        int timeoutMs = 240000);

private:
    bool relink(drivesim::DriveSim &sim);
    std::unique_ptr<drivesim::DriveSim> simulator(const drivesim::LoadSettings &load) const;

    int m_wireBaud = 0;
    std::string m_model;
    std::unique_ptr<drivesim::DriveSim> m_sim;
    std::unique_ptr<drivesim::DriveSim> m_other;
    std::unique_ptr<CLinkport> m_link;
    QTemporaryDir m_dir;
    tune::TuneOptions m_options;
};
