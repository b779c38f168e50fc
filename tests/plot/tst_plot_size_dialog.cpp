// The picture size dialog on its own: the preset held at the limits, the
// ratio kept while a side is typed (and given up only at a limit), and the
// limits of each side.

#include "plot/PlotixSizeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

Q_DECLARE_METATYPE(QSize)

namespace {

// The pointers are looked up by object name and belong to the dialog, so a Controls must not
// outlive the dialog it was built from.
struct Controls {
    QSpinBox *width, *height;
    QCheckBox *keep;
    explicit Controls(const PlotixSizeDialog &dlg)
        : width(dlg.findChild<QSpinBox *>(QStringLiteral("width"))),
          height(dlg.findChild<QSpinBox *>(QStringLiteral("height"))),
          keep(dlg.findChild<QCheckBox *>(QStringLiteral("keepRatio")))
    {
    }
    // findChild gives null for a name or type that doesn't match. Tests check this before apply(),
    // which dereferences the pointers unchecked.
    bool complete() const { return width && height && keep; }
};

// Types text into a side as a user does: the old value selected, then the
// keys one by one (each complete number is taken as it comes).
void type(QSpinBox *box, const QString &text)
{
    // With the old value selected, the first key replaces it; otherwise the digits would be added
    // to the number already there.
    box->selectAll();
    QTest::keyClicks(box, text);
}

// One step of an edit: "w:410" types 410 into the width, "h:720" into the
// height, "keep:0" / "keep:1" clicks the check box to that state.
bool apply(const Controls &c, const QString &step)
{
    // Splits at the first colon. An unknown name before it makes apply() return false, so a
    // mistyped row fails instead of passing without an edit.
    const QString what = step.section(QLatin1Char(':'), 0, 0), value = step.section(QLatin1Char(':'), 1);
    if (what == QLatin1String("w"))
        type(c.width, value);
    else if (what == QLatin1String("h"))
        type(c.height, value);
    else if (what == QLatin1String("keep")) {
        // A click toggles, so it is sent only when the box is not yet in the wanted state.
        if (c.keep->isChecked() != (value == QLatin1String("1")))
            QTest::mouseClick(c.keep, Qt::LeftButton);
    } else
        return false;
    return true;
}

} // namespace

class TestPlotixSizeDialog : public QObject {
    Q_OBJECT

private slots:
    void presets_data()
    {
        QTest::addColumn<QSize>("preset");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("display size") << QSize(820, 360) << QSize(820, 360);
        QTest::newRow("at both limits") << QSize(16, 8192) << QSize(16, 8192);
        QTest::newRow("below the least") << QSize(10, 3) << QSize(16, 16);
        // Each side is limited on its own: 400 stays, though 12000:400 scaled to a width of 8192
        // would give 273.
        QTest::newRow("above the most") << QSize(12000, 400) << QSize(8192, 400);
        QTest::newRow("empty display") << QSize(0, 0) << QSize(16, 16);
    }
    void presets()
    {
        QFETCH(QSize, preset);
        QFETCH(QSize, shown);
        PlotixSizeDialog dlg(preset);
        const Controls c(dlg);
        QVERIFY(c.complete());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("导出图片"));
        QCOMPARE(c.keep->text(), QStringLiteral("保持比例"));
        // The edits() rows without a "keep" step rely on this starting state.
        QVERIFY(c.keep->isChecked());
        QCOMPARE(QSize(c.width->value(), c.height->value()), shown);
        QCOMPARE(dlg.chosenSize(), shown);
    }

    void edits_data()
    {
        QTest::addColumn<QSize>("preset");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QSize>("chosen");
        const QSize display(820, 360);
        QTest::newRow("width halved") << display << QStringList{"w:410"} << QSize(410, 180);
        QTest::newRow("height doubled") << display << QStringList{"h:720"} << QSize(1640, 720);
        // 1000 * 360 / 820 = 439.02. On the way, "100" gives a height of 44; a ratio taken from
        // that rounded pair would end at 440, so it has to come from the preset.
        QTest::newRow("rounded to the nearest") << display << QStringList{"w:1000"} << QSize(1000, 439);
        QTest::newRow("width at the most") << display << QStringList{"w:8192"} << QSize(8192, 3596);
        // The ratio asks for a width of 18660, which is cut to 8192 while the typed height stands.
        QTest::newRow("height at the most, width held")
            << display << QStringList{"h:8192"} << QSize(8192, 8192);
        // The ratio asks for a height of 7, which is raised to 16.
        QTest::newRow("width at the least, height held")
            << display << QStringList{"w:16"} << QSize(16, 16);
        // The square reached at the limit does not become the new ratio: 820 brings back 360.
        QTest::newRow("to a limit and back") << display << QStringList{"h:8192", "w:820"} << display;
        QTest::newRow("ratio off") << display << QStringList{"keep:0", "w:410"} << QSize(410, 360);
        // Checking the box again takes the ratio from the sides as they stand, 820:500, so 410
        // gives 250.
        QTest::newRow("checked again keeps the new ratio")
            << display << QStringList{"keep:0", "h:500", "keep:1", "w:410"} << QSize(410, 250);
        QTest::newRow("tall preset") << QSize(300, 900) << QStringList{"h:300"} << QSize(100, 300);
        // Past the most a key is refused: the side keeps its last number.
        QTest::newRow("typed past the most") << display << QStringList{"w:99999"} << QSize(999, 439);
        // The ratio is that of the unlimited preset, 200:1, giving 20. The limited 8192 x 100
        // would give 49.
        QTest::newRow("ratio of a preset beyond the limits")
            << QSize(20000, 100) << QStringList{"w:4000"} << QSize(4000, 20);
    }
    void edits()
    {
        QFETCH(QSize, preset);
        QFETCH(QStringList, steps);
        QFETCH(QSize, chosen);
        PlotixSizeDialog dlg(preset);
        const Controls c(dlg);
        QVERIFY(c.complete());
        // The steps share one dialog, so each starts from what the previous one left.
        for (const QString &step : steps)
            QVERIFY2(apply(c, step), qPrintable(step));
        QCOMPARE(dlg.chosenSize(), chosen);
    }

    void limits_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("held");
        QTest::newRow("least") << 16 << 16;
        QTest::newRow("below the least") << 15 << 16;
        QTest::newRow("zero") << 0 << 16;
        QTest::newRow("negative") << -5 << 16;
        QTest::newRow("most") << 8192 << 8192;
        QTest::newRow("above the most") << 8193 << 8192;
    }
    void limits()
    {
        QFETCH(int, asked);
        QFETCH(int, held);
        PlotixSizeDialog dlg(QSize(820, 360));
        const Controls c(dlg);
        QVERIFY(c.complete());
        // Without the ratio, neither setValue() below can move the other side.
        c.keep->setChecked(false);
        // setValue() moves a number outside the range to the nearest limit, whereas typing has the
        // offending key refused.
        c.width->setValue(asked);
        c.height->setValue(asked);
        QCOMPARE(dlg.chosenSize(), QSize(held, held));
    }

    void okAcceptsCancelRejects_data()
    {
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << QDialogButtonBox::Ok << int(QDialog::Accepted);
        QTest::newRow("Cancel") << QDialogButtonBox::Cancel << int(QDialog::Rejected);
    }
    void okAcceptsCancelRejects()
    {
        QFETCH(QDialogButtonBox::StandardButton, button);
        QFETCH(int, result);
        PlotixSizeDialog dlg(QSize(820, 360));
        auto *buttons = dlg.findChild<QDialogButtonBox *>(QStringLiteral("buttons"));
        QVERIFY(buttons);
        // A new dialog's result is already 0, the value of Rejected, so without this the Cancel
        // row could pass on a button that does nothing.
        dlg.setResult(-1);
        // show() returns at once; exec() would wait in its own event loop and the click below
        // would never be sent.
        dlg.show();
        QTest::mouseClick(buttons->button(button), Qt::LeftButton);
        QCOMPARE(dlg.result(), result);
        QVERIFY(!dlg.isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPlotixSizeDialog)
#include "tst_plot_size_dialog.moc"
