/*
 * Installs four callbacks as the program's dialog hooks for as long as the object lives. Each
 * passes a text to seen(), which counts it and prints it on first sight, and then returns an
 * answer itself. Only the message box callback also counts per window and waits in read().
 * printSummary() reads the same text map at the end.
 */
#include "SoakBoxes.h"

#include "ui/DialogSeam.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

SoakBoxes::SoakBoxes()
{
    DialogHooks h;
    h.messageBox = [this](const MessageBoxRequest &r) {
        seen(QStringLiteral("%1 / %2").arg(r.caption.isEmpty() ? kAppTitle : r.caption, r.text));
        // The parent chain is walked before read(), whose event loop may destroy these widgets;
        // afterwards the pointers serve only as hash keys.
        for (const QWidget *w = r.parent; w; w = w->parentWidget())
            ++m_byWindow[w];
        read();
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel})
            if (r.buttons.testFlag(b))
                return b;
        return QMessageBox::NoButton;
    };
    h.modalDialog = [this](QDialog *d) {
        seen(QStringLiteral("modal dialog / %1").arg(d->windowTitle()));
        return int(QDialog::Rejected);
    };
    h.fileDialog = [this](const FileDialogRequest &r) {
        seen(QStringLiteral("file dialog / %1").arg(r.title));
        return QString();
    };
    h.colorDialog = [this](const ColorDialogRequest &) {
        seen(QStringLiteral("colour dialog"));
        return QColor();
    };
    setDialogHooks(h);
}

// The callbacks capture this, so they have to be gone before the members are.
SoakBoxes::~SoakBoxes() { clearDialogHooks(); }

void SoakBoxes::seen(const QString &what)
{
    ++m_count;
    if (m_texts[what]++ == 0) {
        std::printf("soak: box: %s\n", qPrintable(QString(what).replace(u'\n', u' ')));
        std::fflush(stdout);
    }
}

void SoakBoxes::read()
{
    const std::chrono::milliseconds t = readTime ? readTime() : std::chrono::milliseconds(0);
    if (t.count() <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(t, &loop, &QEventLoop::quit);
    loop.exec();
}

void SoakBoxes::printSummary() const
{
    std::vector<std::pair<int, QString>> byCount;
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        byCount.emplace_back(it.value(), it.key());
    // Only the counts are compared, so texts with equal counts come in no fixed order.
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[n, text] : byCount)
        std::printf("soak: %6d x %s\n", n, qPrintable(QString(text).replace(u'\n', u' ')));
    std::fflush(stdout);
}
