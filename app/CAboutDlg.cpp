#include "app/CAboutDlg.h"

#include "app/CMainFrame.h"
#include "common/ProgramDir.h"
#include "ui/DialogSeam.h"
#include "ui/DialogUnits.h"
#include "ui/Pictures.h"
#include "app/Resource.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The program directory: the main frame's, or the executable's when the box
// is shown without one.
QString programDir()
{
    if (CMainFrame *f = CMainFrame::mainFrame())
        return f->GetExeDir();
    return QCoreApplication::applicationDirPath();
}

// Where README.md and docs/ lie: beside the program (the build copies them
// there), or in share/doc/axtune/ of an installed program's prefix.
QString documentDir()
{
    const QString dir = programDir();
    return programdir::RunsInstalled() ? programdir::CutLastComponent(dir) + QStringLiteral("/share/doc/axtune") : dir;
}

CAboutDlg::UrlOpener &urlOpener()
{
    static CAboutDlg::UrlOpener opener;
    return opener;
}

QLabel *linkLabel(CAboutDlg *parent, int id, const QString &text, const QUrl &target)
{
    auto *l = new QLabel(parent);
    l->setObjectName(idName(id));
    // The link is drawn as a link; a click opens its target with the desktop's
    // handler for it.
    l->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toString().toHtmlEscaped(),
                                                           text.toHtmlEscaped()));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setOpenExternalLinks(false);
    QObject::connect(l, &QLabel::linkActivated, parent,
                     [parent](const QString &url) { parent->OpenLink(QUrl(url)); });
    return l;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(idName(res::IDD_ABOUTBOX));
    setWindowTitle(tr("关于 Axtune"));
    setFont(dlgunits::templateFont());

    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture163"));
    picture->setPixmap(pictures::pixmap(res::IDB_ABOUT, QSize(320, 120)));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    for (const QString &line :
         {tr("Axtune 伺服驱动器调试软件"), tr("Axtune 开源项目 · 问题与建议请提交到项目的问题列表")}) {
        auto *l = new QLabel(line, this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addWidget(linkLabel(this, res::IDC_LINK_README, tr("使用说明 (README)"), readmeUrl()), 0,
                      Qt::AlignCenter);
    layout->addWidget(linkLabel(this, res::IDC_LINK_DOCS, tr("文档目录 (docs)"), docsUrl()), 0,
                      Qt::AlignCenter);

    auto *version = new QLabel(tr("操作软件版本:Ver 1.10"), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(idName(res::IDOK));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // A fixed-size box: it can be neither resized nor maximised.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void CAboutDlg::OpenLink(const QUrl &url)
{
    const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        AxMessageBox(this, tr("无法打开 %1\n没有可用的程序打开它，请安装 xdg-utils 或直接打开该文件。")
                               .arg(QDir::toNativeSeparators(url.toLocalFile())));
}

// The build copies README.md and docs/ into the program directory, so both
// links work from a build tree and from an unpacked bundle alike; an
// installation has them in share/doc/axtune/.
QUrl CAboutDlg::readmeUrl() const
{
    return QUrl::fromLocalFile(QDir(documentDir()).filePath(QStringLiteral("README.md")));
}

QUrl CAboutDlg::docsUrl() const
{
    return QUrl::fromLocalFile(QDir(documentDir()).filePath(QStringLiteral("docs")) + u'/');
}
