#pragma once
// The connection dialog: drive model, serial port, baud rate and device
// number; connects to the drive, disconnects, or switches to offline mode,
// and remembers the four choices in Settings/Setting.ini beside the program.

#include "app/ui/CChildDialog.h"

class QComboBox;
class QPushButton;

class CCommDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CCommDlg(QWidget *view);

    // Hides itself instead of asking the view to destroy it.
    bool sendsCloseNotice() const override { return false; }
    QRect initialGeometry() const override { return QRect(50, 100, 420, 400); }

    void OnConnectButton();
    void OnOfflineButton();
    void FillPortList();
    void LoadSettings();
    void SaveSettings();

    // GetExeDir() + "/Settings/Setting.ini".
    QString settingsPath() const;

private:
    void OnInitDialog();
    void createControls();

    QComboBox *m_cbModel = nullptr;  // 1015
    QComboBox *m_cbPort = nullptr;   // 1001
    QComboBox *m_cbBaud = nullptr;   // 1002
    QComboBox *m_cbDevice = nullptr; // 1003
    QPushButton *m_btnOffline = nullptr; // 1004
    QPushButton *m_btnConnect = nullptr; // 1000
};
