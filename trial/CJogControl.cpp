#include "trial/CJogControl.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "trial/CRunParamPage.h"
#include "trial/RunTestDlgIds.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {
using drivereg::kCommWatchdog;
using drivereg::kPulses;
using drivereg::kRevolutions;
using drivereg::kRun;
using drivereg::kSpeed;
// Travel and speed are read and written back as one block.
static_assert(kPulses == kRevolutions + 1 && kSpeed == kRevolutions + 2);

const char *const kNoDriveText =
    QT_TRANSLATE_NOOP("CJogControl", "未连接驱动器(离线模式或串口未打开),点动未起动!");
const char *const kNoSpeedText = QT_TRANSLATE_NOOP("CJogControl", "运行参数页的速度未知或为0,点动未起动!");
const char *const kLinkLostText = QT_TRANSLATE_NOOP("CJogControl", "通信中断，无法从本机停止电机！");

QString registerName(std::uint16_t reg)
{
    switch (reg) {
    case kCommWatchdog: return QCoreApplication::translate("CJogControl", "P4-06 通信超时(ms)");
    case kRevolutions: return QCoreApplication::translate("CJogControl", "圈数");
    case kPulses: return QCoreApplication::translate("CJogControl", "脉冲数");
    case kSpeed: return QCoreApplication::translate("CJogControl", "速度(rpm)");
    default:
        return QString();
    }
}
} // namespace

CJogControl::CJogControl(QWidget *window, CRunParamPage *page, Hooks hooks)
    : QObject(window), m_window(window), m_page(page), m_hooks(std::move(hooks))
{
    const std::array<QString, 2> captions = {tr("正转点动"), tr("反转点动")};
    const std::array<int, 2> ids = {runtestdlg::IDC_JOG_FORWARD, runtestdlg::IDC_JOG_REVERSE};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(captions[std::size_t(i)], window);
        b->setObjectName(idName(ids[std::size_t(i)]));
        b->setAutoDefault(false);
        b->setToolTip(tr("按住时以运行参数页的速度转动,松开即停"));
        b->installEventFilter(this);
        const int direction = i == 0 ? 1 : -1;
        connect(b, &QPushButton::pressed, this, [this, direction] { start(direction); });
        // Released, or the pointer dragged off the button while held.
        connect(b, &QPushButton::released, this, [this] {
            if (m_state == State::Jogging)
                finish(QString());
        });
        m_btn[std::size_t(i)] = b;
    }
    window->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && m_state == State::Jogging)
            finish(QString());
    });
    m_keepAlive = new QTimer(this);
    m_keepAlive->setInterval(kKeepAliveMs);
    connect(m_keepAlive, &QTimer::timeout, this, &CJogControl::keepAlive);
}

CJogControl::~CJogControl()
{
    // The window's close steps end a jog with their boxes; this is the last
    // try, without one, should the window go some other way.
    m_keepAlive->stop();
    CLinkport *l = m_hooks.link ? m_hooks.link() : nullptr;
    if (m_state == State::Idle || !l)
        return;
    try {
        linkretry::writeValue(*l, deviceAddress(), kRun, DRIVE_STOP_WORD);
        restore(*l);
    } catch (const CLinkError &) {
        // The drive's communication time-out stops it once this program is silent.
    }
}

bool CJogControl::eventFilter(QObject *watched, QEvent *e)
{
    if (m_state == State::Jogging) {
        const bool heldButton = (watched == m_btn[0] || watched == m_btn[1]) && e->type() == QEvent::FocusOut;
        const bool windowGoes = watched == m_window && (e->type() == QEvent::Hide || e->type() == QEvent::WindowDeactivate);
        if (heldButton || windowGoes)
            finish(QString());
    }
    return QObject::eventFilter(watched, e);
}

void CJogControl::setState(State s)
{
    const bool was = active();
    m_state = s;
    if (s == State::Jogging)
        m_keepAlive->start();
    else
        m_keepAlive->stop();
    if (was != active())
        emit activeChanged(active());
}

bool CJogControl::tell(const QString &text)
{
    const QPointer<CJogControl> self(this);
    m_bBoxOpen = true; // the view keeps the window until the box is answered
    AxMessageBox(m_window, text, QString(), QMessageBox::Ok, QMessageBox::Warning);
    if (!self)
        return false;
    m_bBoxOpen = false;
    return true;
}

bool CJogControl::end()
{
    return m_state == State::Idle || finish(QString());
}

void CJogControl::start(int direction)
{
    if (m_state == State::StopFailed) { // pressed again: the stop is tried again
        finish(QString());
        return;
    }
    if (m_state != State::Idle || m_bBoxOpen || (m_hooks.mayStart && !m_hooks.mayStart()))
        return;
    CLinkport *l = m_hooks.link ? m_hooks.link() : nullptr;
    if (!l || l->GetConnectStatus() == 0 || l->GetCurrentUseMode() == 0) {
        tell(tr(kNoDriveText));
        return;
    }
    const std::optional<std::int16_t> speed = m_page->speedSetting();
    if (!speed || *speed == 0) {
        tell(tr(kNoSpeedText));
        return;
    }
    const std::uint8_t dev = deviceAddress();

    // What goes back afterwards: only values the drive said.
    std::uint16_t reg = kCommWatchdog;
    try {
        const std::int16_t watchdog = linkretry::readValue(*l, dev, kCommWatchdog);
        reg = kRevolutions;
        const std::vector<std::int16_t> move = linkretry::readValues(*l, dev, kRevolutions, 3);
        m_savedWatchdog = watchdog;
        m_savedMove = std::array<std::int16_t, 3>{move.at(0), move.at(1), move.at(2)};
    } catch (const CLinkError &e) {
        tell(tr("读取驱动器设置失败(寄存器%1,%2),点动未起动!").arg(reg).arg(linkfailure::causeText(e, l)));
        return;
    }

    // The time-out first: the motor never turns without the dead-man.
    const int magnitude = std::min(32767, std::abs(int(*speed)));
    const std::int16_t jogSpeed = static_cast<std::int16_t>(direction * magnitude);
    const std::array<std::pair<std::uint16_t, std::int16_t>, 4> setUp = {
        {{kCommWatchdog, kJogWatchdogMs}, {kRevolutions, 0}, {kPulses, 0}, {kSpeed, jogSpeed}}};
    for (const auto &[r, value] : setUp) {
        try {
            linkretry::writeValue(*l, dev, r, value);
        } catch (const CLinkError &e) {
            QString text = tr("点动设置写入失败(寄存器%1 = %2,%3),点动未起动!")
                               .arg(r)
                               .arg(value)
                               .arg(linkfailure::causeText(e, l));
            const QStringList left = restore(*l);
            if (!left.isEmpty())
                text += u'\n' + tr("点动前的设置未能恢复:") + u'\n' + left.join(u'\n');
            tell(text);
            return;
        }
    }

    // The run word is a command, sent once.
    try {
        l->WriteRegister(dev, kRun, DRIVE_RUN_WORD);
    } catch (const CLinkError &e) {
        // Only a word that never left the port, or one the drive refused,
        // started nothing; a lost reply may hide a motor that runs.
        const bool notSent = e.kind() == LinkErrorKind::PortClosed || e.kind() == LinkErrorKind::BadRequest
                             || e.kind() == LinkErrorKind::Exception;
        const QString cause = linkfailure::causeText(e, l);
        if (!notSent) {
            setState(State::Jogging);
            finish(tr("点动起动字未得到应答(%1)。").arg(cause));
            return;
        }
        QString text = tr("点动起动字写入失败(%1),点动未起动!").arg(cause);
        const QStringList left = restore(*l);
        if (!left.isEmpty())
            text += u'\n' + tr("点动前的设置未能恢复:") + u'\n' + left.join(u'\n');
        tell(text);
        return;
    }
    setState(State::Jogging);
}

void CJogControl::keepAlive()
{
    if (m_state != State::Jogging || m_bBoxOpen)
        return;
    CLinkport *l = m_hooks.link ? m_hooks.link() : nullptr;
    try {
        if (!l)
            throw CLinkError(LinkErrorKind::PortClosed, "no link");
        // The alarm register: a drive that tripped meanwhile ends the jog too.
        const std::int16_t alarm = linkretry::readValue(*l, deviceAddress(), drivereg::kAlarm1);
        if (alarm != 0)
            finish(tr("驱动器报警 AL-%1,点动中止。").arg(alarm, 2, 10, QLatin1Char('0')));
    } catch (const CLinkError &e) {
        finish(tr("点动中通信失败(%1)。").arg(linkfailure::causeText(e, l)));
    }
}

bool CJogControl::finish(const QString &why)
{
    m_keepAlive->stop(); // no keep-alive from here on, whatever comes
    CLinkport *l = m_hooks.link ? m_hooks.link() : nullptr;
    try {
        if (!l)
            throw CLinkError(LinkErrorKind::PortClosed, "no link");
        // A stop word sent twice stops once: it gets the one retry of a lost
        // reply, as values do.
        linkretry::writeValue(*l, deviceAddress(), kRun, DRIVE_STOP_WORD);
    } catch (const CLinkError &e) {
        setState(State::StopFailed);
        const bool lost = e.kind() == LinkErrorKind::PortClosed && l && l->LinkLost();
        QString text = why.isEmpty() ? QString() : why + u'\n';
        text += lost ? tr(kLinkLostText) : tr("无法从本机停止电机：%1！").arg(linkfailure::causeText(e, l));
        // The time-out the drive echoed at the start is still set.
        text +=
            u'\n'
            + tr("驱动器的通信超时(P4-06)为%1 ms:收不到通信时驱动器报警AL-21并停机。").arg(kJogWatchdogMs);
        tell(text);
        return false;
    }
    setState(State::Idle);
    const QStringList left = restore(*l);
    QString text = why;
    if (!why.isEmpty())
        text += tr("电机已停止。");
    if (!left.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += tr("点动前的设置未能恢复:") + u'\n' + left.join(u'\n');
    }
    if (!text.isEmpty())
        tell(text);
    return true;
}

QStringList CJogControl::restore(CLinkport &l)
{
    QStringList left;
    const std::uint8_t dev = deviceAddress();
    auto put = [&](std::uint16_t reg, std::int16_t value) {
        try {
            linkretry::writeValue(l, dev, reg, value);
        } catch (const CLinkError &e) {
            left << tr("寄存器%1 %2 应为 %3(%4)")
                        .arg(reg)
                        .arg(registerName(reg))
                        .arg(value)
                        .arg(linkfailure::causeText(e, &l));
        }
    };
    if (m_savedMove)
        for (std::uint16_t i = 0; i < 3; ++i)
            put(std::uint16_t(kRevolutions + i), (*m_savedMove)[i]);
    // The time-out last: it watches the link for as long as anything of the
    // jog is still on the drive.
    if (m_savedWatchdog)
        put(kCommWatchdog, *m_savedWatchdog);
    m_savedMove.reset();
    m_savedWatchdog.reset();
    return left;
}
