#include "ui/LinkFailureText.h"

#include "linkport/CLinkport.h"

namespace linkfailure {

QString causeText(const CLinkError &e, CLinkport *link)
{
    switch (e.kind()) {
    case LinkErrorKind::PortClosed:
        return link && link->LinkLost() ? QStringLiteral("串口已断开") : QStringLiteral("串口未打开");
    case LinkErrorKind::Io:
        return QStringLiteral("串口读写失败");
    case LinkErrorKind::Timeout:
        return QStringLiteral("驱动器无应答");
    case LinkErrorKind::BadCrc:
        return QStringLiteral("应答校验错误");
    case LinkErrorKind::WrongAddress:
        return QStringLiteral("应答来自其他站号");
    case LinkErrorKind::BadFrame:
        return QStringLiteral("应答格式错误");
    case LinkErrorKind::BadRequest:
        return QStringLiteral("请求无法发送");
    case LinkErrorKind::Exception:
        break;
    }
    const int code = e.exceptionCode();
    switch (code) {
    case 1: return QStringLiteral("驱动器不支持该功能(异常码 1)");
    case 2: return QStringLiteral("驱动器没有该寄存器(异常码 2)");
    case 3: return QStringLiteral("驱动器拒绝了该值(异常码 3)");
    case 4: return QStringLiteral("驱动器内部故障(异常码 4)");
    default: return QStringLiteral("驱动器拒绝了该请求(异常码 %1)").arg(code);
    }
}

} // namespace linkfailure
