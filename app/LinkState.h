#pragma once
// Process-wide link state shared by every drive call. The link object itself
// and the link-active flag live in CMainFrame.

#include <QString>
#include <cstdint>

extern QString g_strModel;           // drive model chosen in the connection dialog
extern std::int16_t g_nDeviceNo;     // its low 8 bits are the device address
extern std::uint16_t g_nParamCount;  // parameters of the current model's table

// The device address every drive call passes: the low byte of g_nDeviceNo.
inline std::uint8_t deviceAddress() { return static_cast<std::uint8_t>(g_nDeviceNo & 0xFF); }

// Models of the KTA family use their own save and alarm registers.
inline bool isKtaFamily(const QString &model)
{
    return model == QLatin1String("KTA") || model == QLatin1String("KTA_X");
}
