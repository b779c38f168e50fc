#pragma once
// A drive command over several stations of one bus: each is tried and told.

#include <QList>
#include <QString>
#include <functional>

namespace cli {

// Runs work for each device in turn and returns the worst exit status of
// them. A station that fails is told on stderr, one line naming the drive and
// the reason, and the next one is tried; once the port is lost the stations
// left are told as not tried. work returns its exit status or throws Failure.
int eachStation(const QList<int> &devices, const QString &port, const std::function<int(int device)> &work);

} // namespace cli
