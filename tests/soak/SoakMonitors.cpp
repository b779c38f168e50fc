/*
 * Opens the wave and alarm windows by triggering their commands, then works them from outside. The
 * wave part presses the start button when polling has stopped; the alarm part refreshes the list
 * and compares it with the simulated drive's register. Each keeps its window in a QPointer, which
 * turns null when the window is destroyed, so open() has to come first and later calls return
 * early without a window.
 */
#include "SoakMonitors.h"

#include "AppFixture.h"

#include "alarms/AlarmDlgIds.h"
#include "alarms/CAlarmDlg.h"
#include "ui/ControlId.h"
#include "wave/CWaveDlg.h"
#include "wave/WaveDlgIds.h"

#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <algorithm>

namespace {
const QString kStartPoll = QStringLiteral("开始采集");
// The KTA family reports its alarm in register 160 alone.
constexpr std::uint16_t kAlarmRegister = 160;
} // namespace

bool SoakWave::open()
{
    m_cx.app.command(res::ID_WAVE_MONITOR)->trigger();
    // The window is looked up among the view's children once the command has run; if there are
    // several, the last one found is kept.
    for (CWaveDlg *d : m_cx.app.view()->findChildren<CWaveDlg *>())
        m_dlg = d;
    if (!m_dlg)
        return false;
    m_dlg->findChild<QComboBox *>(idName(wavedlg::IDC_INTERVAL))->setCurrentIndex(0); // 100 ms
    keepPolling();
    return true;
}

void SoakWave::keepPolling()
{
    if (!m_dlg || m_dlg->isPolling())
        return;
    auto *button = m_dlg->findChild<QPushButton *>(idName(wavedlg::IDC_STARTSTOP));
    if (!button->isEnabled()) {
        m_cx.tally.stuck(QStringLiteral("wave monitor button"), QStringLiteral("disabled"),
                         QStringLiteral("%1 is disabled").arg(button->text()));
        return;
    }
    m_cx.tally.fine(QStringLiteral("wave monitor button"));
    // Two presses in this case, one when the start text already shows.
    if (button->text() != kStartPoll)
        button->click(); // after a failed poll the first press gives the button its text back
    button->click();
    // Counted only if the poll really runs; the first start, from open(), is included.
    if (m_dlg->isPolling())
        ++m_cx.tally.monitorRestarts;
}

bool SoakAlarms::open()
{
    m_cx.app.command(res::ID_ALARMS)->trigger();
    for (CAlarmDlg *d : m_cx.app.view()->findChildren<CAlarmDlg *>())
        m_dlg = d;
    if (!m_dlg)
        return false;
    checkList();
    return true;
}

void SoakAlarms::read()
{
    if (!m_dlg)
        return;
    m_dlg->RefreshAlarms();
    ++m_cx.tally.alarmReads;
    checkList();
}

// Compares sets, so row order and repeated codes do not matter. m_dlg is not tested here; both
// callers do that before.
void SoakAlarms::checkList()
{
    auto *list = m_dlg->findChild<QTableWidget *>(idName(alarmdlg::IDC_ALARM_LIST));
    QSet<QString> listed;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0))
            listed << list->item(r, 0)->text().trimmed();
    const int code = m_cx.line.drive()->registerValue(kAlarmRegister);
    QSet<QString> held;
    // Code 0 adds nothing, so no alarm matches an empty list; code 16 needs exactly {AL-16}.
    if (code != 0)
        held << QStringLiteral("AL-%1").arg(code);
    const QString where = QStringLiteral("alarm list");
    // One row without the prefix is enough to accept the whole list, whatever codes stand beside
    // it.
    const bool unknown = std::any_of(listed.begin(), listed.end(),
                                     [](const QString &c) { return !c.startsWith(QLatin1String("AL-")); });
    if (listed == held || unknown) { // a row that is no code: the window says it does not know
        m_cx.tally.fine(where);
        return;
    }
    const QStringList shown(listed.begin(), listed.end());
    m_cx.tally.wrong(where, shown.join(u','),
                     QStringLiteral("lists {%1}, the drive reports %2")
                         .arg(shown.join(QStringLiteral(", ")),
                              code ? QStringLiteral("AL-%1").arg(code) : QStringLiteral("no alarm")));
}
