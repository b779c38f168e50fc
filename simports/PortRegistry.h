#pragma once
// Where running simulated drives publish their pseudo-terminals, so that the
// connection dialog can offer them next to the system's serial ports.
//
// Directory: $XDG_RUNTIME_DIR/axtune-drivesim, or /tmp/axtune-drivesim-<uid>
// without it. Each simulator writes one file named after its process id (and
// a sequence number for several simulators in one process) holding the device
// path. Files of processes that no longer run are ignored and removed.

#include <string>
#include <vector>

namespace portregistry {

std::string directory();
// Publishes a device path; returns the file written (empty on failure).
std::string publish(const std::string &devicePath);
// Removes a publication made by publish().
void unpublish(const std::string &publicationFile);
// Device paths of running simulators, oldest publication first.
std::vector<std::string> publishedPorts();

} // namespace portregistry
