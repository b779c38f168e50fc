/*
 * Turns a link error into one short phrase for the windows. The kind of error decides first; only
 * a refusal by the drive goes on to the second switch, which picks the text by exception code. The
 * texts are translated at each call, so they follow the language installed at that time.
 */
#include "ui/LinkFailureText.h"

#include "linkport/CLinkport.h"

#include <QCoreApplication>

namespace linkfailure {

QString causeText(const CLinkError &e, CLinkport *link)
{
    switch (e.kind()) {
    case LinkErrorKind::PortClosed:
        // The error does not say which of the two it was, so the link is asked now, at the time of
        // the call; a null link counts as not open.
        return link && link->LinkLost() ? QCoreApplication::translate("LinkFailure", "串口已断开")
                                        : QCoreApplication::translate("LinkFailure", "串口未打开");
    case LinkErrorKind::Io: return QCoreApplication::translate("LinkFailure", "串口读写失败");
    case LinkErrorKind::Timeout: return QCoreApplication::translate("LinkFailure", "驱动器无应答");
    case LinkErrorKind::BadCrc: return QCoreApplication::translate("LinkFailure", "应答校验错误");
    case LinkErrorKind::WrongAddress: return QCoreApplication::translate("LinkFailure", "应答来自其他站号");
    case LinkErrorKind::BadFrame: return QCoreApplication::translate("LinkFailure", "应答格式错误");
    case LinkErrorKind::BadRequest: return QCoreApplication::translate("LinkFailure", "请求无法发送");
    case LinkErrorKind::Exception:
        break;
    }
    const int code = e.exceptionCode();
    switch (code) {
    case 1: return QCoreApplication::translate("LinkFailure", "驱动器不支持该功能(异常码 1)");
    case 2: return QCoreApplication::translate("LinkFailure", "驱动器没有该寄存器(异常码 2)");
    case 3: return QCoreApplication::translate("LinkFailure", "驱动器拒绝了该值(异常码 3)");
    case 4: return QCoreApplication::translate("LinkFailure", "驱动器内部故障(异常码 4)");
    // The code is filled in after translation, so a translated text must keep the %1.
    default: return QCoreApplication::translate("LinkFailure", "驱动器拒绝了该请求(异常码 %1)").arg(code);
    }
}

} // namespace linkfailure
