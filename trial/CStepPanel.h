#pragma once
// The read-only table of a trial run's step-response figures under the plot:
// one row per recorded channel, its signal, rise time, overshoot, settling
// times and following error. A figure the run does not give shows "—".

#include "trial/RunFigures.h"

#include <QTableWidget>

class CStepPanel : public QTableWidget {
    Q_OBJECT
public:
    enum Column { Signal, Rise, Overshoot, Settling2, Settling5, PeakError, SteadyError, Columns };
    static const QString kNoFigure; // "—"

    explicit CStepPanel(QWidget *parent);

    // The figures of a run; channel names as the capture recorded them.
    void ShowFigures(const std::array<runfigures::ChannelFigures, 4> &figures,
                     const std::array<QString, 4> &names);
    // No run's figures (a new run, a loaded wave file).
    void ClearFigures();

    // A figure as the table shows it, with this many decimals.
    static QString figureText(double value, int decimals);
};
