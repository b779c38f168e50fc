#pragma once
// The alarm window: reads the drive's active alarm codes, looks them up in the
// alarm table of the drive database and lists each with its code, name and
// cause; "清除报警" tells the drive to clear its alarms and reads them again.
// Every read of the codes goes into the alarm history (alarms/AlarmHistory.h),
// which the second tab "报警历史" lists, newest first.

#include "alarms/AlarmLookup.h"
#include "ui/CChildDialog.h"

#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

class CAlarmDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CAlarmDlg(QWidget *view);

    // Reads the codes from the drive and lists the matching rows of the
    // alarm table. Runs when the window opens and after every clear.
    void RefreshAlarms();
    // Writes the alarm clear word to the model's clear register, then
    // refreshes.
    void OnClearAlarms();
    // Lists the history file again.
    void RefreshHistory();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void createControls();
    void OnInitDialog();
    // Appends one row: code, name, cause.
    void addRow(const QString &code, const QString &name, const QString &reason);
    // Logs what one read of the drive reported.
    void recordHistory(const alarmregs::AlarmCodes &codes, const QList<alarmregs::AlarmRow> &found);

    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_list = nullptr;       // 1014
    QTableWidget *m_history = nullptr;
    QLabel *m_historyNote = nullptr;
    QString m_historyError; // the last write that failed, told on the history tab
    QPushButton *m_btnClear = nullptr;    // 1039
    bool m_bPlaced = false;               // the window was moved to its place
};
