#pragma once
// Watches the one link for a port that goes away (a USB serial adapter
// pulled out, the drive simulator restarted) and opens it again, with the
// same settings, once the same device is back: at the same path, or the
// adapter with the same USB serial number under whatever name it got. Runs
// on the user-interface thread; the link itself notices a lost port at the
// next drive call of any thread, this only looks while the link is idle.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CLinkport;

class CLinkWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

    // A serial port of the machine and its USB serial number (empty when it
    // has none).
    struct SerialPort {
        QString path;
        QString serialNumber;
    };
    using PortLister = std::function<QList<SerialPort>()>;
    // Where the ports come from; null: the system's (QSerialPortInfo).
    static void setPortLister(PortLister lister);

    CLinkWatch(CLinkport *link, QObject *parent = nullptr);

    // Looks once, now; the timer does so every kIntervalMs.
    void check();

signals:
    void linkLost(const QString &port);
    // The watch opened the port again; port is where it found the device.
    void linkBack(const QString &port);
    // The user opened or closed the port after it was lost.
    void linkReset();

private:
    void rememberDevice();
    // Where the device that went away is now; empty while it is not back.
    QString whereIsDevice() const;

    CLinkport *m_pLink;
    QTimer m_timer;
    bool m_bLost = false;
    bool m_bSeenOpen = false; // the port was open at the last look
    QString m_strOpenPath; // the port path seen open
    QString m_strSerial;   // its USB serial number, empty when it has none
};
