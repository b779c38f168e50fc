/*
 * Turns four channels' computed figures into table text. The constructor fixes the columns once;
 * each showing drops the old rows and builds new ones, so no earlier run's figures linger. The
 * headings, tips and row texts all follow the order of the Column enum, so a new column needs an
 * entry in each.
 */
#include "trial/CStepPanel.h"
#include "wave/ChannelSignals.h"

#include <QHeaderView>

#include <cmath>

const QString CStepPanel::kNoFigure = QStringLiteral("—");

CStepPanel::CStepPanel(QWidget *parent) : QTableWidget(0, Columns, parent)
{
    setHorizontalHeaderLabels({tr("通道"), tr("上升时间(ms)"), tr("超调量(%)"), tr("调节时间2%(ms)"),
                               tr("调节时间5%(ms)"), tr("最大跟随误差(P)"), tr("稳态误差(P)")});
    // What each figure is, for the engineer reading it.
    const QString tips[Columns] = {
        tr("速度信号：从静止到减速前的匀速值；位置信号：从起点到行程终点"),
        tr("从阶跃的10%升到90%所用的时间"),
        tr("超出终值的最大量，以阶跃的百分比计"),
        tr("从起动到进入并保持在终值±2%阶跃以内的时间"),
        tr("从起动到进入并保持在终值±5%阶跃以内的时间"),
        tr("整个采样中绝对值最大的跟随误差（带符号）"),
        tr("采样最后十分之一的平均跟随误差（须处于匀速段或行程结束之后）"),
    };
    // The header items exist only once the labels are set, so the tips must come after them.
    for (int c = 0; c < Columns; ++c)
        horizontalHeaderItem(c)->setToolTip(tips[c]);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionsClickable(false);
    const int row = fontMetrics().height() + 2;
    verticalHeader()->setMinimumSectionSize(row);
    verticalHeader()->setDefaultSectionSize(row);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// NaN and infinity both become the dash, and scaling a missing time to milliseconds leaves it
// non-finite.
QString CStepPanel::figureText(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : kNoFigure;
}

void CStepPanel::ClearFigures() { setRowCount(0); }

void CStepPanel::ShowFigures(const std::array<runfigures::ChannelFigures, 4> &figures,
                             const std::array<QString, 4> &names)
{
    setRowCount(0);
    for (int ch = 0; ch < 4; ++ch) {
        const runfigures::ChannelFigures &f = figures[ch];
        // Rows can lag behind channels: with types only at indexes 0 and 2, rows 0 and 1 read CH1
        // and CH3.
        if (f.type == 0)
            continue;
        const int row = rowCount();
        insertRow(row);
        // The times arrive in seconds: 0.0123 shows as 12.3.
        const double ms = 1000;
        const QString texts[Columns] = {
            QStringLiteral("CH%1 %2").arg(ch + 1).arg(channelsignals::shownName(names[ch])),
            figureText(f.step.riseTime * ms, 1),
            figureText(f.step.overshootPct, 1),
            figureText(f.step.settling2 * ms, 1),
            figureText(f.step.settling5 * ms, 1),
            figureText(f.error.peak, 0),
            figureText(f.error.steady, 1),
        };
        for (int c = 0; c < Columns; ++c) {
            // The table owns the item once it is set, and deletes it when the rows are cleared.
            auto *item = new QTableWidgetItem(texts[c]);
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignVCenter | (c == Signal ? Qt::AlignLeft : Qt::AlignRight));
            setItem(row, c, item);
        }
    }
}
