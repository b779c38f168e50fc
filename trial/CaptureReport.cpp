/*
 * Builds the texts shown for a capture that timed out or came back incomplete, and the label's
 * closing state. Missing samples arrive as one flag per sample and channel; they are folded into
 * runs, and the read-back message turns those runs into microsecond ranges. How the capture ended
 * picks the wording, and every function works only from its arguments, so no order of calls is
 * needed.
 */
#include "trial/CaptureReport.h"

#include <QCoreApplication>
#include <QStringList>

namespace capturereport {

namespace {
constexpr int kShownGaps = 5; // more would make a box taller than the screen
}

std::vector<Gap> gaps(const CaptureResult &r)
{
    std::vector<Gap> out;
    for (int ch = 0; ch < 4; ++ch) {
        const std::vector<std::uint8_t> &missing = r.missing[std::size_t(ch)];
        // k has no step in the loop header because a run moves it past its own end: flags 0,1,1,0
        // give one gap with first 1 and count 2.
        for (std::size_t k = 0; k < missing.size();) {
            if (!missing[k]) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < missing.size() && missing[end])
                ++end;
            out.push_back({ch, int(k), int(end - k)});
            k = end;
        }
    }
    return out;
}

QString readBackText(const CaptureOutcome &o, const CaptureResult &r, int intervalUs,
                     const QString &cause)
{
    QStringList lines;
    if (!o.readingBegan)
        lines << QCoreApplication::translate("CaptureReport",
                                             "通信连接已中断(串口断开、关闭或重新打开),采集未读取。");
    else if (o.end == CaptureOutcome::End::LinkEnded)
        lines
            << QCoreApplication::translate(
                   "CaptureReport",
                   "通信连接已中断(串口断开、关闭或重新打开),读取到此结束:已读到%1块(共%2块),其余不再读取。")
                   .arg(o.blocksRead)
                   .arg(o.blocksTotal);
    else
        lines << QCoreApplication::translate("CaptureReport", "%1块未读到(共%2块)。")
                     .arg(o.blocksFailed)
                     .arg(o.blocksTotal);
    // When reading never began, the first line already says so, and a list of gaps would add
    // nothing.
    const std::vector<Gap> g = o.readingBegan ? gaps(r) : std::vector<Gap>();
    QStringList ranges;
    for (std::size_t i = 0; i < g.size() && i < std::size_t(kShownGaps); ++i) {
        // Widened before multiplying, since a sample index times the interval can exceed an int.
        const qint64 from = qint64(g[i].first) * intervalUs;
        // The end is the time of the last missing sample, not of the next good one: first 10,
        // count 5 at 100 us reads 1000~1400us.
        const qint64 to = qint64(g[i].first + g[i].count - 1) * intervalUs;
        ranges << QStringLiteral("CH%1 %2~%3us").arg(g[i].channel + 1).arg(from).arg(to);
    }
    if (!ranges.isEmpty()) {
        QString line = QCoreApplication::translate("CaptureReport", "缺失时段:")
                       + ranges.join(QCoreApplication::translate("CaptureReport", "、"));
        // The number is the total, including the ranges already listed: seven gaps show five
        // ranges and then 7.
        if (g.size() > std::size_t(kShownGaps))
            line += QCoreApplication::translate("CaptureReport", " 等共%1段").arg(g.size());
        lines << line;
    }
    if (!cause.isEmpty())
        lines << QCoreApplication::translate("CaptureReport", "最后一次原因:%1").arg(cause);
    return lines.join(u'\n');
}

QString timeOutText(const CaptureOutcome &o, int points, std::chrono::milliseconds limit,
                    const QString &cause)
{
    const QString seconds = QString::number(double(limit.count()) / 1000.0, 'g', 6);
    // A negative count means the drive's counter could not be read, so the cause is given instead
    // of a number.
    if (o.counted < 0)
        return QCoreApplication::translate("CaptureReport", "采集超时:%1秒内读不到驱动器的采样点数(%2)!")
            .arg(seconds, cause);
    return QCoreApplication::translate("CaptureReport", "采集超时:驱动器在%1秒内只采集了%2个点(共需%3个)!")
        .arg(seconds)
        .arg(o.counted)
        .arg(points);
}

QString finalState(const CaptureOutcome &o, int percent)
{
    if (o.end == CaptureOutcome::End::Whole)
        return QCoreApplication::translate("CaptureReport", "完成:100%");
    return QCoreApplication::translate("CaptureReport", "完成:%1%(不完整)").arg(percent);
}

} // namespace capturereport
