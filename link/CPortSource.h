#pragma once
// Where the connection dialog's port list comes from: the system's serial
// ports, in the system's order, then the pseudo-terminals published by
// running simulated drives.

#include <QStringList>
#include <functional>
#include <optional>

class CPortSource {
public:
    // The system's serial ports as device paths; nullopt when the system's
    // list cannot be read at all.
    using SystemReader = std::function<std::optional<QStringList>()>;

    static std::optional<QStringList> systemPorts();
    static QStringList simulatorPorts();

    // Replaces the system's list (a test gives its own ports or "cannot
    // read"); an empty function restores the system's.
    static void setSystemReader(SystemReader reader);
};
