/*
 * Builds a form of two pixel sides, a ratio box and buttons, and answers with the size entered. An
 * edit of either side goes through sideEdited(), which writes the other side from the one ratio in
 * m_heightPerWidth. Switching the box on goes through keepToggled(), which takes that ratio anew
 * from the sides.
 */
#include "plot/PlotixSizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QSpinBox *sideBox(QWidget *parent, const char *name, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(PlotixSizeDialog::kMinSide, PlotixSizeDialog::kMaxSide);
    box->setSuffix(QStringLiteral(" px"));
    box->setValue(value); // held at the range
    return box;
}

} // namespace

PlotixSizeDialog::PlotixSizeDialog(QSize preset, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("导出图片"));
    m_width = sideBox(this, "width", preset.width());
    m_height = sideBox(this, "height", preset.height());
    m_keep = new QCheckBox(tr("保持比例"), this);
    m_keep->setObjectName(QStringLiteral("keepRatio"));
    m_keep->setChecked(true);
    // The preset's own shape, even where a side was held at a limit.
    m_heightPerWidth = preset.width() > 0 && preset.height() > 0 ? double(preset.height()) / preset.width()
                                                                 : double(m_height->value()) / m_width->value();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));

    auto *form = new QFormLayout;
    form->addRow(tr("宽度"), m_width);
    form->addRow(tr("高度"), m_height);
    form->addRow(m_keep);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected only after the controls have their first values, so filling them in neither runs
    // sideEdited() nor replaces the preset's ratio. The lambdas read m_heightPerWidth at each
    // edit, so a ratio taken later applies too.
    connect(m_width, &QSpinBox::valueChanged, this,
            [this] { sideEdited(m_width, m_height, m_heightPerWidth); });
    connect(m_height, &QSpinBox::valueChanged, this,
            [this] { sideEdited(m_height, m_width, 1.0 / m_heightPerWidth); });
    connect(m_keep, &QCheckBox::toggled, this, &PlotixSizeDialog::keepToggled);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QSize PlotixSizeDialog::chosenSize() const { return QSize(m_width->value(), m_height->value()); }

void PlotixSizeDialog::sideEdited(QSpinBox *edited, QSpinBox *other, double otherPerEdited)
{
    if (m_following || !m_keep->isChecked())
        return;
    // Beyond a limit the other side stops there and the ratio gives way.
    const double want = std::round(edited->value() * otherPerEdited);
    // setValue() emits valueChanged at once, which comes back here with the sides swapped. Without
    // the flag, rounding would alter the side being edited: at ratio 0.5 a width of 101 gives
    // height 51, which would set the width to 102.
    m_following = true;
    other->setValue(int(std::clamp(want, double(kMinSide), double(kMaxSide))));
    m_following = false;
}

void PlotixSizeDialog::keepToggled(bool on)
{
    // The width is at least kMinSide, so the division is defined.
    if (on)
        m_heightPerWidth = double(m_height->value()) / m_width->value();
}
