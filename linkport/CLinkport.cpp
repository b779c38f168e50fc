// Placeholder until the Modbus RTU implementation lands.
#include "CLinkport.h"

CLinkError::CLinkError(LinkErrorKind kind, const std::string &text, int exceptionCode)
    : std::runtime_error(text), m_kind(kind), m_nExceptionCode(exceptionCode) {}
CLinkport::CLinkport() = default;
CLinkport::~CLinkport() = default;
int CLinkport::ConfigCom(const char *, const char *, const char *, const char *, const char *) { return 0; }
int CLinkport::OpenCom() { return 0; }
int CLinkport::CloseCom() { return 0; }
int CLinkport::GetConnectStatus() { return 0; }
void CLinkport::SetCurrentUseMode(int mode) { m_nUseMode = mode; }
int CLinkport::SetReceiveTimeOut(uint16_t ms) { m_nTimeoutMs = ms; return 200; }
int16_t CLinkport::ReadValue(uint8_t, uint16_t) { return -1; }
int16_t CLinkport::WriteValue(uint8_t, uint16_t, int16_t) { return -1; }
std::vector<uint8_t> CLinkport::BatchRead(uint8_t, uint16_t, uint16_t) { throw CLinkError(LinkErrorKind::PortClosed, "port closed"); }
int16_t CLinkport::BatchWrite(uint8_t, uint16_t, uint16_t, const std::vector<uint8_t> &) { throw CLinkError(LinkErrorKind::PortClosed, "port closed"); }
