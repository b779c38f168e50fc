#include "link/CCommDlg.h"
#include "link/DriveModelList.h"

#include "common/DriveRegisters.h"
#include "common/ProgramDir.h"
#include "ui/ControlId.h"
#include "ui/DecimalText.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "ui/Pictures.h"
#include "link/CommDlgIds.h"
#include "link/CPortSource.h"
#include "link/SettingsFile.h"
#include "linkport/CLinkport.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace commdlg;

namespace {

const QString kSection = QStringLiteral("COMSetting");
const char *const kKeys[] = {"DeviceType", "COM", "Baudrate", "DeviceNo"};
const QString kOnlineTitle = QStringLiteral("AxtuneSoft");
const char *const kOfflineTitle = QT_TRANSLATE_NOOP("CCommDlg", "AxtuneSoft[离线模式]");

// The text of the selected entry, empty when nothing is selected.
QString selectedText(const QComboBox *cb)
{
    return cb->currentIndex() < 0 ? QString() : cb->itemText(cb->currentIndex());
}

// The link library takes 8-bit strings in the system's encoding.
QByteArray local8(const QString &s) { return s.toLocal8Bit(); }
} // namespace

CCommDlg::CCommDlg(QWidget *view) : CChildDialog(view)
{
    openDialogs().append(this);
    setObjectName(idName(IDD_COMM));
    setWindowTitle(tr("通信"));
    setFont(dlgunits::templateFont());
    createControls();
    OnInitDialog();
}

CCommDlg::~CCommDlg() { openDialogs().removeAll(this); }

void CCommDlg::createControls()
{
    const QFont f = font();
    resize(dlgunits::toPixels(f, QSize(279, 251)));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture141"));
    dlgunits::place(picture, f, 2, 2, 268, 76);
    picture->setPixmap(pictures::pixmap(res::IDB_COMM, picture->size()));

    auto addRow = [this, &f](int id, const QString &label, int y) {
        auto *l = new QLabel(label, this);
        dlgunits::place(l, f, 50, y + 2, 50, 10);
        auto *cb = new QComboBox(this);
        cb->setObjectName(idName(id));
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setMaxVisibleItems(12);
        dlgunits::place(cb, f, 105, y, 120, 14);
        return cb;
    };
    m_cbModel = addRow(IDC_MODEL, tr("机型:"), 92);
    m_cbPort = addRow(IDC_PORT, tr("串口号:"), 114);
    m_cbBaud = addRow(IDC_BAUD, tr("波特率:"), 136);
    m_cbDevice = addRow(IDC_DEVICE, tr("设备号:"), 158);
    // The known models, then those the drive database adds: a model becomes
    // a choice by its table alone.
    m_cbModel->addItems(drivemodels::modelChoices(
        drivemodels::knownModels(),
        drivemodels::modelsOfTables(drivemodels::tableNames(programdir::DatabaseFile()))));
    for (int i = 1; i <= 9; ++i)
        m_cbPort->addItem(QStringLiteral("COM%1").arg(i));
    m_cbBaud->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                        QStringLiteral("57600"), QStringLiteral("115200")});

    m_btnOffline = new QPushButton(tr("离线模式"), this);
    m_btnOffline->setObjectName(idName(IDC_OFFLINE));
    dlgunits::place(m_btnOffline, f, 50, 188, 70, 18);
    m_btnConnect = new QPushButton(tr("连接"), this);
    m_btnConnect->setObjectName(idName(IDC_CONNECT));
    dlgunits::place(m_btnConnect, f, 155, 188, 70, 18);
    for (QPushButton *b : {m_btnOffline, m_btnConnect})
        b->setAutoDefault(false);
    connect(m_btnConnect, &QPushButton::clicked, this, &CCommDlg::OnConnectButton);
    connect(m_btnOffline, &QPushButton::clicked, this, &CCommDlg::OnOfflineButton);
}

void CCommDlg::OnInitDialog()
{
    for (int i = 0; i < 128; ++i)
        m_cbDevice->addItem(QString::number(i));
    FillPortList();
    LoadSettings();
    RefreshCaption();
    // The model last chosen in this run wins over the settings file.
    m_cbModel->setCurrentIndex(g_strModel.isEmpty() ? 0 : m_cbModel->findText(g_strModel,
                                                                              Qt::MatchExactly
                                                                                  | Qt::MatchCaseSensitive));
}

QString CCommDlg::portText() const
{
    // A port typed into the field that no entry names is taken as it stands
    // (a path, or a name below /dev), so a port the list does not show can be
    // reached; otherwise the selected entry.
    const QString typed = m_cbPort->currentText().trimmed();
    if (!typed.isEmpty() && m_cbPort->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return typed;
    return selectedText(m_cbPort);
}

void CCommDlg::RefreshCaption()
{
    CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr;
    m_btnConnect->setText(link && link->GetConnectStatus() ? tr("断开") : tr("连接"));
}

void CCommDlg::RefreshAllCaptions()
{
    for (CCommDlg *dlg : openDialogs())
        dlg->RefreshCaption();
}

QList<CCommDlg *> &CCommDlg::openDialogs()
{
    static QList<CCommDlg *> dialogs;
    return dialogs;
}

void CCommDlg::showEvent(QShowEvent *e)
{
    CChildDialog::showEvent(e);
    RefreshCaption();
    // Activating the dialog's window (a click on it, the view's window list)
    // shows the port as it is now, too.
    if (QMdiSubWindow *sw = subWindow(); sw && !m_bWatchingActivation) {
        connect(sw, &QMdiSubWindow::aboutToActivate, this, &CCommDlg::RefreshCaption);
        m_bWatchingActivation = true;
    }
}

void CCommDlg::FillPortList()
{
    const std::optional<QStringList> system = CPortSource::systemPorts();
    if (system) {
        m_cbPort->clear();
        m_cbPort->addItems(*system);
    }
    // Simulated drives come after the system's ports (or after the template's
    // entries when the system's list could not be read).
    m_cbPort->addItems(CPortSource::simulatorPorts());
}

QString CCommDlg::settingsPath() const
{
    // Beside the program, or the user's when it runs installed.
    return m_pMainWnd ? programdir::SettingsFile() : QStringLiteral("/Settings/Setting.ini");
}

void CCommDlg::LoadSettings()
{
    const QString path = settingsPath();
    QComboBox *lists[] = {m_cbModel, m_cbPort, m_cbBaud, m_cbDevice};
    for (int i = 0; i < 4; ++i) {
        const QString text = settingsfile::readValue(path, kSection, QLatin1String(kKeys[i]),
                                               QStringLiteral("0"));
        // An index that names no entry selects the first, as a missing key does.
        lists[i]->setCurrentIndex(settingsfile::entryIndex(text, lists[i]->count()));
    }
}

void CCommDlg::SaveSettings()
{
    const QComboBox *lists[] = {m_cbModel, m_cbPort, m_cbBaud, m_cbDevice};
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < 4; ++i)
        values.append({QLatin1String(kKeys[i]), QString::number(lists[i]->currentIndex())});
    settingsfile::writeValues(settingsPath(), kSection, values); // failures are ignored
}

void CCommDlg::OnConnectButton()
{
    CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr;
    if (!link || !TakeModel())
        return;
    const QString port = portText();
    const QString baud = selectedText(m_cbBaud);
    if (m_cbDevice->currentIndex() >= 0)
        g_nDeviceNo = static_cast<std::int16_t>(DecimalToInt(selectedText(m_cbDevice)));

    link->SetReceiveTimeOut(200);
    link->ConfigCom(local8(port).constData(), local8(baud).constData(), "8", "ODD", "1");

    if (link->GetConnectStatus()) {
        if (link->CloseCom()) {
            endLink();
        } else {
            m_btnConnect->setText(tr("断开"));
            AxMessageBox(this, tr("关闭串口失败，检查串口情况."), tr("关闭串口失败"));
        }
    } else if (!link->OpenCom()) {
        endLink();
        AxMessageBox(this, tr("连接失败,可能线路异常或端口被占用!"), tr("连接失败"));
    } else {
        link->SetCurrentUseMode(1);
        if (link->ReadValue(deviceAddress(), drivereg::kConnectionTest) == -1) {
            link->CloseCom();
            endLink();
            AxMessageBox(this, tr("连接设备失败，请检查线路或设备情况！"));
        } else {
            m_pMainWnd->EnableDriveCommands();
            m_pMainWnd->SetWindowText(kOnlineTitle);
            RefreshAllCaptions();
            reject();
        }
    }
    SaveSettings();
    RefreshAllCaptions();
}

void CCommDlg::OnOfflineButton()
{
    CLinkport *link = m_pMainWnd ? m_pMainWnd->m_pLinkport : nullptr;
    if (!link || !TakeModel())
        return;
    // Offline means no drive: a port still open (or lost and waiting to be
    // opened again by the link watch) is closed first, so the dialog, the
    // title and the port never disagree.
    if (link->GetConnectStatus() || link->LinkLost()) {
        if (!link->CloseCom()) {
            RefreshAllCaptions();
            AxMessageBox(this, tr("关闭串口失败，检查串口情况."), tr("关闭串口失败"));
            return;
        }
    }
    link->SetCurrentUseMode(0);
    m_pMainWnd->EnableDriveCommands();
    m_pMainWnd->SetWindowText(tr(kOfflineTitle));
    RefreshAllCaptions();
    reject();
}

bool CCommDlg::TakeModel()
{
    // A model typed into the field is taken when the list holds it; one
    // without a parameter table would show another model's parameters, so
    // it is refused and the dialog stays open.
    const QString typed = m_cbModel->currentText().trimmed();
    if (typed != selectedText(m_cbModel)) {
        const int entry = m_cbModel->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry < 0) {
            AxMessageBox(this, tr("驱动数据库中没有机型 %1 的参数表 ParametersTable%1。").arg(typed),
                         tr("机型"));
            return false;
        }
        m_cbModel->setCurrentIndex(entry);
    }
    g_strModel = selectedText(m_cbModel);
    return true;
}

void CCommDlg::endLink()
{
    // Neither connected nor offline: the drive commands go, and so does the
    // offline title.
    m_pMainWnd->DisableDriveCommands();
    m_pMainWnd->SetWindowText(kOnlineTitle);
    RefreshAllCaptions();
}
