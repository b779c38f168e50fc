#pragma once
// The connection dialog: drive model, serial port, baud rate and device
// number; connects to the drive, disconnects, or switches to offline mode,
// and remembers the four choices in Settings/Setting.ini beside the program
// (~/.config/Axtune/Setting.ini when it runs installed).

#include "ui/CChildDialog.h"

class QComboBox;
class QPushButton;

class CCommDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CCommDlg(QWidget *view);
    ~CCommDlg() override;

    // Hides itself instead of asking the view to destroy it.
    bool sendsCloseNotice() const override { return false; }
    QRect initialGeometry() const override { return QRect(50, 100, 420, 400); }

    void OnConnectButton();
    void OnOfflineButton();
    void FillPortList();
    void LoadSettings();
    void SaveSettings();

    // programdir::SettingsFile() (common/ProgramDir.h).
    QString settingsPath() const;

    // The button reads "断开" while the port is open, "连接" otherwise; every
    // open connection dialog follows a connect, a disconnect or offline mode.
    void RefreshCaption();
    static void RefreshAllCaptions();

protected:
    void showEvent(QShowEvent *e) override;

private:
    static QList<CCommDlg *> &openDialogs();
    // The port to open: the typed text when it names no entry, else the entry.
    QString portText() const;
    void OnInitDialog();
    // The model field's choice into g_strModel: the selected entry, or the
    // typed text when an entry holds it. False, after a box, for a typed
    // model the list lacks.
    bool TakeModel();
    void createControls();
    // The link ended (a disconnection or a failed attempt): the drive
    // commands are disabled and the title is the plain one again.
    void endLink();

    QComboBox *m_cbModel = nullptr;  // 1015
    QComboBox *m_cbPort = nullptr;   // 1001
    QComboBox *m_cbBaud = nullptr;   // 1002
    QComboBox *m_cbDevice = nullptr; // 1003
    QPushButton *m_btnOffline = nullptr; // 1004
    QPushButton *m_btnConnect = nullptr; // 1000
    bool m_bWatchingActivation = false;
};
