#pragma once
// The size to export the plot's picture at: width and height in pixels,
// preset to the display size. With "保持比例" checked, editing one side sets
// the other to the ratio the sides had when the box was checked (the
// preset's at first), so a trip to a limit and back returns the same size.
// Controls by object name: "width", "height", "keepRatio", "buttons".

#include "plot/Plotix.h"

#include <QDialog>
#include <QSize>

class QCheckBox;
class QSpinBox;

class PLOTIX_EXPORT PlotixSizeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinSide = 16;
    static constexpr int kMaxSide = 8192;

    // A preset side outside the limits starts at the nearest limit.
    explicit PlotixSizeDialog(QSize preset, QWidget *parent = nullptr);
    QSize chosenSize() const;

private:
    void sideEdited(QSpinBox *edited, QSpinBox *other, double otherPerEdited);
    void keepToggled(bool on);

    QSpinBox *m_width;
    QSpinBox *m_height;
    QCheckBox *m_keep;
    double m_heightPerWidth = 1.0; // the ratio kept
    bool m_following = false;      // the other side is being set to the ratio
};
