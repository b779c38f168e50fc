#pragma once
// Process-wide link state shared by every drive call. The link object itself
// and the link-active flag are the main frame's (ui/MainWnd.h).
//
// g_nDeviceNo is read by the workers (download, capture) while the user may
// connect again on the user-interface thread, so it is atomic. g_strModel and
// g_nParamCount belong to the user-interface thread; a worker that needs the
// model takes a copy before it starts.

#include "common/DriveRegisters.h"

#include <QString>
#include <atomic>
#include <cstdint>

extern QString g_strModel;                     // drive model chosen in the connection dialog
extern std::atomic<std::int16_t> g_nDeviceNo;  // its low 8 bits are the device address
extern std::uint16_t g_nParamCount;            // parameters of the current model's table

// The device address every drive call passes: the low byte of g_nDeviceNo.
inline std::uint8_t deviceAddress() { return static_cast<std::uint8_t>(g_nDeviceNo.load() & 0xFF); }

// Models of the KTA family use their own save and alarm registers.
inline bool isKtaFamily(const QString &model) { return drivereg::ktaFamily(model); }
