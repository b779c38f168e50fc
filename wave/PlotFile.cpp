/*
 * Moves wave files between disk and a plot and reports failures in message boxes. A load passes
 * parsing and the window's rules before anything is shown; a save copies the plot's points into
 * the header's rows, trims them on request and writes the result.
 */
#include "wave/PlotFile.h"

#include "ui/DialogSeam.h"
#include "plot/Plotix.h"
#include "wave/WavePlot.h"

#include <QCoreApplication>

namespace plotfile {

std::optional<wavefile::Content> load(QWidget *parent, Plotix &plot, const QString &path,
                                      const wavefile::PlotRules &rules, const QString &xUnits)
{
    // The whole file is read and checked before the plot is touched.
    wavefile::Content c;
    QString error;
    // Being optional, it marks a failed load as refused even when the message is empty.
    std::optional<QString> refused;
    if (!wavefile::load(path, c, &error))
        refused = error;
    else
        refused = wavefile::applyPlotRules(c, rules);
    if (refused) {
        AxMessageBox(parent, *refused, QCoreApplication::translate("PlotFile", "读取波形"), QMessageBox::Ok,
                     QMessageBox::Warning);
        return std::nullopt;
    }
    // The file's curves start at the overview, scaled to their own samples,
    // whatever zoom the previous curves were shown at.
    plot.initial();
    waveplot::showFile(plot, c, xUnits);
    return c;
}

// header is taken by value, so filling and trimming its rows leaves the caller's content alone.
bool save(QWidget *parent, Plotix &plot, const QString &path, wavefile::Content header, bool shownOnly)
{
    if (plot.GetPerScreanPoints() == 0) {
        AxMessageBox(parent, QCoreApplication::translate("PlotFile", "采集列表为空，没有需保存的数据!"),
                     QCoreApplication::translate("PlotFile", "保存波形"));
        return false;
    }
    // All points are copied first, because keepShownRows cuts by row number.
    waveplot::copyRows(plot, header.interval, header);
    if (shownOnly)
        waveplot::keepShownRows(plot, header);
    QString error;
    if (!wavefile::save(path, header, &error)) {
        AxMessageBox(parent, saveFailureText(path, error),
                     QCoreApplication::translate("PlotFile", "保存波形"), QMessageBox::Ok,
                     QMessageBox::Warning);
        return false;
    }
    return true;
}

QString saveFailureText(const QString &path, const QString &error)
{
    // Both texts go in through one arg call, so a "%2" inside the path is not replaced.
    return QCoreApplication::translate("PlotFile", "无法保存波形文件%1：%2\n原有的文件保持不变。")
        .arg(path, error);
}

} // namespace plotfile
