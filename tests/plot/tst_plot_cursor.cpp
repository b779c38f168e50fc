// The measuring cursors: the figures between them on known signals, and on
// the real widget their placing by modified clicks, their lines in the
// composed frame, the menu entries, and figures that stay put under a zoom.

#include "PlotixTestSupport.h"
#include "plot/PlotixCursor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Record i lies at x = i, so cursor positions in these tests count records. With period 100 and
// amplitude 80 the crests are at 25, 125, 225 and the troughs at 75, 175, 275.
std::vector<tagMyPoint> sine(int n, int period, float amplitude)
{
    std::vector<tagMyPoint> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = {i, float(amplitude * std::sin(2 * kPi * i / period))};
    return v;
}

// A straight line makes the expected figures easy to work out by hand: ramp(100, 2, -50) gives -28
// at record 11 and -26 at record 12.
std::vector<tagMyPoint> ramp(int n, float slope, float offset)
{
    std::vector<tagMyPoint> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = {i, offset + slope * float(i)};
    return v;
}

// Mean of squares of k, k+1, .., m.
double meanSquare(int k, int m)
{
    // Both ends count, hence m - k + 1 terms: for 10..30 the squares add up to 9170, and 9170 / 21
    // is about 436.7. The root of that, about 20.9, is the RMS wanted for the ramp row.
    double s = 0;
    for (int i = k; i <= m; ++i)
        s += double(i) * i;
    return s / (m - k + 1);
}

// A plot of 1000 points (real range 0..2000) with a sine on channel 1
// (amplitude 80, period 100) and a ramp 0.1 per point on channel 2.
struct Fixture {
    // Declared before p because members are built in the order of declaration, and p's constructor
    // is handed the address of sink, which must exist by then.
    MessageSink sink;
    Plotix *p;
    Fixture() : p(new Plotix(&sink))
    {
        setUpTwoChannels(*p);
        sink.resize(820, 360);
        const auto s = sine(1000, 100, 80);
        for (int i = 0; i < 1000; ++i) {
            p->AddValueToArraryCHN1(i, s[size_t(i)].y);
            p->AddValueToArraryCHN2(i, 0.1f * float(i));
        }
        p->RefreshDisplay();
        sink.show();
    }
    // A reference to the widget's live state, not a copy. plot() and column() read through it, so
    // they follow each zoom; a column needed from before a zoom has to be stored before the drag.
    PlotixState &st() { return PlotixProbe::st(*p); }
    const PlotRect &plot() { return st().m_rcPlot; }
    // Turns an offset inside the plot area into widget coordinates, which is what the mouse events
    // below expect.
    QPoint at(int dx, int dy) { return {plot().left + dx, plot().top + dy}; }
    // Pixel column where position x is drawn at the current level.
    int column(float x) { return plot().left + int((x - st().m_fXMin[st().m_nZoom]) / st().m_fXPerPixel); }
    // One fixed pixel format for all grabs, so that two frames can be compared as whole images and
    // their pixels read without regard to alpha.
    QImage frame() { return p->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Taking the notices also uses them up: placeByModifiedClick expects 1 after its first release
    // and 1 again, not 2, after its second.
    int notices() { return int(sink.take(WM_NCLBUTTONDOWN).size()); }
};

// Columns of the plot area lit with colour c down their whole height.
std::vector<int> linesOf(const QImage &img, const PlotRect &plot, QRgb c)
{
    // Filled from left to right, so the result can be compared with a list of expected columns.
    // One differing pixel rules a column out, so a cursor line has to run unbroken from top to
    // bottom - 1. Alpha is masked off on both sides of the comparison.
    std::vector<int> out;
    for (int x = plot.left; x < plot.right; ++x) {
        bool all = true;
        for (int y = plot.top; y < plot.bottom && all; ++y) // over the figures' box too
            all = (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        if (all)
            out.push_back(x);
    }
    return out;
}

} // namespace

// Each test builds its own widget, so no cursor or zoom level carries over to the next. The dialog
// recorder is the only state they share, and cleanup() checks and clears it after every data row.
class TestPlotixCursor : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    // Installed once before the first test, so that a message box is recorded and can be checked
    // in cleanup().
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "an unexpected message box");
        rec.reset();
    }

    // Each row gives records, two cursor positions in records and the real units per record. In
    // want, NaN means the figure must be none, and -1 in the last two places means mean or RMS is
    // not compared.
    void figures_data()
    {
        QTest::addColumn<std::vector<tagMyPoint>>("pts");
        QTest::addColumn<float>("xa");
        QTest::addColumn<float>("xb");
        QTest::addColumn<float>("scale");
        QTest::addColumn<std::vector<double>>("want"); // A, B, dt, dValue, count, min, max, mean, rms
        // RMS of a sine over whole periods is its amplitude over the root of 2, here about 56.57.
        const double s = 80 / std::sqrt(2.0);
        // Records 100 to 399 with both ends make 300, exactly three periods, so the mean is 0. The
        // time is (399 - 100) * 2 = 598.
        QTest::newRow("sine, three whole periods")
            << sine(1000, 100, 80) << 100.f << 399.f << 2.f
            << std::vector<double>{0, 80 * std::sin(2 * kPi * 399 / 100), 598, 80 * std::sin(2 * kPi * 399 / 100),
                                   300, -80, 80, 0, s};
        // Differences are B minus A and keep their sign: (100 - 399) * 2 = -598. Count, min, max,
        // mean and RMS don't depend on which cursor comes first, so they equal those of the row
        // above.
        QTest::newRow("sine, B before A")
            << sine(1000, 100, 80) << 399.f << 100.f << 2.f
            << std::vector<double>{80 * std::sin(2 * kPi * 399 / 100), 0, -598,
                                   -80 * std::sin(2 * kPi * 399 / 100), 300, -80, 80, 0, s};
        QTest::newRow("sine, a quarter period up")
            << sine(1000, 100, 80) << 0.f << 25.f << 1.f
            << std::vector<double>{0, 80, 25, 80, 26, 0, 80, -1, -1};
        // The scale acts on the time alone: 20 records * 0.5 = 10, while the value still differs
        // by 20 and 21 records are counted.
        QTest::newRow("ramp 10..30")
            << ramp(100, 1, 0) << 10.f << 30.f << 0.5f
            << std::vector<double>{10, 30, 10, 20, 21, 10, 30, 20, std::sqrt(meanSquare(10, 30))};
        // Cursor values are interpolated: at 10.25 the line is at -50 + 2 * 10.25 = -29.5. The
        // statistics use whole records between the cursors only, here 11 and 12, so min is -28 and
        // not -29.5.
        QTest::newRow("ramp, fractional cursors interpolate")
            << ramp(100, 2, -50) << 10.25f << 12.5f << 1.f
            << std::vector<double>{-29.5, -25, 2.25, 4.5, 2, -28, -26, -27, std::sqrt((28.0 * 28 + 26 * 26) / 2)};
        // Outside the records a cursor takes the value of the nearest end, 5 or 14, but the time
        // still comes from the unclipped positions: 50 - (-20) = 70.
        QTest::newRow("cursors beyond the records hold the ends")
            << ramp(10, 1, 5) << -20.f << 50.f << 1.f
            << std::vector<double>{5, 14, 70, 9, 10, 5, 14, 9.5, std::sqrt((meanSquare(5, 14)))};
        // No whole number lies between 3.2 and 3.6, so the count is 0 and min, max, mean and RMS
        // are 0 too. The interpolated values and the differences remain usable.
        QTest::newRow("both within one step: no records between")
            << ramp(10, 1, 0) << 3.2f << 3.6f << 1.f << std::vector<double>{3.2, 3.6, 0.4, 0.4, 0, 0, 0, 0, 0};
        auto gap = ramp(10, 1, 0);
        gap[4].y = std::numeric_limits<float>::quiet_NaN();
        // Record 4 drops out of both sum and count: 2 + 3 + 5 + 6 = 16 over 4 records gives the
        // mean 4.
        QTest::newRow("a lost sample is skipped")
            << gap << 2.f << 6.f << 1.f
            << std::vector<double>{2, 6, 4, 4, 4, 2, 6, 4, std::sqrt((4.0 + 9 + 25 + 36) / 4)};
        // NaN in a row: the figure is to be NaN (none).
        const double none = std::numeric_limits<double>::quiet_NaN();
        auto inf = ramp(10, 1, 0);
        inf[4].y = std::numeric_limits<float>::infinity();
        inf[5].y = -std::numeric_limits<float>::infinity();
        // Records 4 and 5 hold the two infinities, so only 2, 3 and 6 are left, with the mean 11 /
        // 3. Adding the infinities instead would turn the sum into NaN.
        QTest::newRow("infinite records are skipped like lost ones")
            << inf << 2.f << 6.f << 1.f
            << std::vector<double>{2, 6, 4, 4, 3, 2, 6, 11.0 / 3, std::sqrt((4.0 + 9 + 36) / 3)};
        // Position 4.5 has an infinite record on each side, so A has no value and neither has the
        // difference. Time and B are unaffected, and record 6 alone is counted.
        QTest::newRow("a cursor between lost records has no value")
            << inf << 4.5f << 6.f << 1.f << std::vector<double>{none, 6, 1.5, none, 1, 6, 6, 6, 6};
        auto ends = ramp(10, 1, 0);
        ends[2].y = std::numeric_limits<float>::max();
        ends[3].y = -std::numeric_limits<float>::max();
        // Both values fit a float but their difference, twice the largest float, does not, so it
        // is none. The mean is still 0 and the RMS still the largest float, so squaring and adding
        // must not overflow on the way.
        QTest::newRow("a difference beyond a float is none")
            << ends << 2.f << 3.f << 1.f << std::vector<double>{FLT_MAX, -FLT_MAX, 1, none, 2, -FLT_MAX, FLT_MAX, 0, FLT_MAX};
        // Three quarters of the way from the largest float to its negative is -0.5 times the
        // largest. The step between the two records is itself too large for a float, so this row
        // fails if the interpolation forms it in one.
        QTest::newRow("between the largest floats the value is interpolated")
            << ends << 2.75f << 3.f << 1.f << std::vector<double>{-0.5 * FLT_MAX, -FLT_MAX, 0.25, -0.5 * FLT_MAX, 1, -FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};
        // The positions are 2e38 apart, which a float still holds, but times 2e9 that is 4e47 and
        // beyond it. Only the time is none; the values are those of the end records, 0 and 9.
        QTest::newRow("a time span beyond a float is none")
            << ramp(10, 1, 0) << -1.0e38f << 1.0e38f << 2.0e9f
            << std::vector<double>{0, 9, none, 9, 10, 0, 9, 4.5, std::sqrt(meanSquare(0, 9))};
    }
    void figures()
    {
        QFETCH(std::vector<tagMyPoint>, pts);
        QFETCH(float, xa);
        QFETCH(float, xb);
        QFETCH(float, scale);
        QFETCH(std::vector<double>, want);
        const PlotixFigures f = cursorFigures(pts.data(), int(pts.size()), xa, xb, scale);
        QVERIFY(f.valid);
        // Kept in the same order as names and as the want column, since the loop matches the three
        // by index alone.
        const double got[] = {f.valueA, f.valueB, f.dt, f.dValue, double(f.count), f.min, f.max, f.mean, f.rms};
        const char *names[] = {"A", "B", "dt", "dValue", "count", "min", "max", "mean", "rms"};
        for (int i = 0; i < 9; ++i) {
            // Limited to the last two places, so that a real figure of -1 in an earlier place
            // would still be compared.
            if (want[size_t(i)] == -1 && i >= 7)
                continue; // not worked out for this row
            // Has to come before the tolerance check, because any comparison with NaN is false and
            // would fail the row. The same property makes a NaN result fail below when a number is
            // wanted.
            if (std::isnan(want[size_t(i)])) {
                QVERIFY2(std::isnan(got[i]), qPrintable(QStringLiteral("%1: %2, want none").arg(names[i]).arg(got[i])));
                continue;
            }
            // Relative above 1 and absolute below: 598 may be off by 0.598, a wanted 0 by 0.001.
            QVERIFY2(std::abs(got[i] - want[size_t(i)]) <= 1e-3 * std::max(1.0, std::abs(want[size_t(i)])),
                     qPrintable(QStringLiteral("%1: %2, want %3").arg(names[i]).arg(got[i]).arg(want[size_t(i)])));
        }
    }

    void figuresWithoutRecords()
    {
        // A null pointer gives an invalid result even when the count claims 10 records.
        QVERIFY(!cursorFigures(nullptr, 10, 0, 5, 1).valid);
        Fixture f;
        // Both cursors are placed first, so that the invalid results below come from the channel
        // asked for and not from a cursor that is missing.
        f.p->SetCursorPosition(0, 10);
        f.p->SetCursorPosition(1, 20);
        QVERIFY(!f.p->GetCursorFigures(3).valid); // no storage: type 0
        QVERIFY(!f.p->GetCursorFigures(0).valid);
        QVERIFY(!f.p->GetCursorFigures(5).valid);
    }

    // The position kept is finite whatever is passed in: NaN becomes 0, and anything beyond 1e38
    // either way is held there. The value then is that of the nearest end record, 999 * 0.1 = 99.9
    // on the right; 998.5 lies between 99.8 and 99.9.
    void extremePositions_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("kept");
        QTest::addColumn<float>("valueA"); // of channel 2, the ramp 0.1 per point
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.f << 0.f;
        QTest::newRow("infinity") << inf << 1.0e38f << 99.9f;
        QTest::newRow("minus infinity") << -inf << -1.0e38f << 0.f;
        QTest::newRow("largest float") << std::numeric_limits<float>::max() << 1.0e38f << 99.9f;
        QTest::newRow("just before the last record") << 998.5f << 998.5f << 99.85f;
    }
    void extremePositions()
    {
        QFETCH(float, x);
        QFETCH(float, kept);
        QFETCH(float, valueA);
        Fixture f;
        f.p->SetCursorPosition(0, x);
        // B stays at 500, inside the window in each row. There are thus records between the
        // cursors in each row, and one line that must be drawn.
        f.p->SetCursorPosition(1, 500);
        QCOMPARE(f.p->GetCursorPosition(0), kept);
        const PlotixFigures fig = f.p->GetCursorFigures(2);
        QVERIFY(std::abs(fig.valueA - valueA) < 1e-3);
        // The time may be none only when A was held at one of the two limits, where the span can
        // outgrow a float.
        QVERIFY(std::isfinite(fig.dt) || std::abs(kept) == 1.0e38f);
        // For example NaN, kept as 0, leaves records 0 to 500, and 998.5 leaves 500 to 998.
        QVERIFY(fig.count > 0 && std::isfinite(fig.mean) && std::isfinite(fig.rms));
        // Drawn where it lies in the window, else not at all; B always.
        const QImage img = f.frame();
        // The window shows positions 0 to 1000, so a cursor held at 1e38 has figures but no line.
        const bool inside = kept >= 0 && kept < 1000;
        QCOMPARE(linesOf(img, f.plot(), kCursorColor[0]).size(), std::size_t(inside ? 1 : 0));
        QCOMPARE(linesOf(img, f.plot(), kCursorColor[1]).size(), std::size_t(1));
    }

    void interfaceFollowsZoom()
    {
        Fixture f;
        QVERIFY(!f.p->IsCursorShown(0) && !f.p->IsCursorShown(1));
        f.p->SetCursorPosition(0, 225); // a crest of the sine
        f.p->SetCursorPosition(1, 375); // a trough
        QVERIFY(f.p->IsCursorShown(0) && f.p->IsCursorShown(1));
        QCOMPARE(f.p->GetCursorPosition(1), 375.f);
        const PlotixFigures before = f.p->GetCursorFigures(1);
        // Records 225 to 375 with both ends. The 150 steps between them make 300 in real units, as
        // the range 0..2000 gives 2 per record.
        QCOMPARE(before.count, 151);
        QVERIFY(std::abs(before.valueA - 80) < 1e-3 && std::abs(before.valueB + 80) < 1e-3);
        QVERIFY(std::abs(before.min + 80) < 1e-3 && std::abs(before.max - 80) < 1e-3);
        QCOMPARE(before.dt, 300.f);
        const PlotixFigures ramp2 = f.p->GetCursorFigures(2);
        // The ramp runs from 22.5 to 37.5 between the cursors, so its mean is 30 and its rise 15.
        QVERIFY(std::abs(ramp2.mean - 30) < 1e-3 && std::abs(ramp2.dValue - 15) < 1e-3);

        const std::vector<int> a0 = linesOf(f.frame(), f.plot(), kCursorColor[0]);
        QCOMPARE(a0, std::vector<int>{f.column(225)});
        // Stored now, because column() uses the level shown at the time of the call and would give
        // the spread after the zoom later on.
        const int spread0 = f.column(375) - f.column(225);
        // Zoom into 200..400 points: the lines move, the figures stay.
        f.p->SetXRange(0, 1000, 1);
        // Both columns are worked out before the press, while level 0 is still shown.
        const int left = f.column(200), right = f.column(400);
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(left, f.plot().top + 20));
        dragTo(f.p, QPoint(right, f.plot().bottom - 20));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(right, f.plot().bottom - 20));
        QCOMPARE(f.st().m_nZoom, 1);
        const QImage zoomed = f.frame();
        QCOMPARE(linesOf(zoomed, f.plot(), kCursorColor[0]), std::vector<int>{f.column(225)});
        QCOMPARE(linesOf(zoomed, f.plot(), kCursorColor[1]), std::vector<int>{f.column(375)});
        // 1000 records shrink to about 200, a factor of 5. Asking for more than 4 leaves room for
        // the drag and the lines being rounded to whole pixels.
        QVERIFY(f.column(375) - f.column(225) > 4 * spread0); // spread out about five times
        const PlotixFigures after = f.p->GetCursorFigures(1);
        // Compared with the figures from before the zoom: they must depend on records and cursor
        // positions, not on the pixels or the window shown.
        QCOMPARE(after.count, before.count);
        QCOMPARE(after.mean, before.mean);
        QCOMPARE(after.rms, before.rms);
        QCOMPARE(after.max, before.max);
        // A cursor outside the zoomed window draws no line but keeps its figures.
        f.p->SetCursorPosition(1, 900);
        QVERIFY(linesOf(f.frame(), f.plot(), kCursorColor[1]).empty());
        QCOMPARE(f.p->GetCursorFigures(2).valueB, 90.f);
        f.notices();
    }

    void placeByModifiedClick_data()
    {
        QTest::addColumn<int>("mod");
        QTest::addColumn<int>("cursor");
        QTest::newRow("Ctrl places A") << int(Qt::ControlModifier) << 0;
        QTest::newRow("Shift places B") << int(Qt::ShiftModifier) << 1;
    }
    void placeByModifiedClick()
    {
        QFETCH(int, mod);
        QFETCH(int, cursor);
        Fixture f;
        // The data column holds a plain int, so the modifier is turned back into Qt's flag type
        // here.
        const auto m = Qt::KeyboardModifiers(mod);
        QTest::mousePress(f.p, Qt::LeftButton, m, f.at(100, 50));
        // Checked before any release: the press alone places the cursor, and only the one its
        // modifier stands for.
        QCOMPARE(f.p->IsCursorShown(cursor), true);
        QCOMPARE(f.p->IsCursorShown(1 - cursor), false);
        // The position stored for a clicked pixel must lead back to that same pixel when the line
        // is drawn.
        QCOMPARE(f.column(f.p->GetCursorPosition(cursor)), f.plot().left + 100);
        // Dragged with the button held, also beyond the plot's right side.
        QMouseEvent move(QEvent::MouseMove, QPointF(f.at(300, 80)), QPointF(f.p->mapToGlobal(f.at(300, 80))),
                         Qt::NoButton, Qt::LeftButton, m);
        // Sent directly, so it has been handled when the next line reads the position. The event
        // names no button as its cause but the left one as held, as a real move during a drag
        // does.
        QCoreApplication::sendEvent(f.p, &move);
        QCOMPARE(f.column(f.p->GetCursorPosition(cursor)), f.plot().left + 300);
        dragTo(f.p, QPoint(f.plot().right + 50, f.plot().top + 10));
        // Held at the last column of the plot, since right itself is already outside it.
        QCOMPARE(f.column(f.p->GetCursorPosition(cursor)), f.plot().right - 1);
        QTest::mouseRelease(f.p, Qt::LeftButton, m, QPoint(f.plot().right + 50, f.plot().top + 10));
        // No zoom, no rubber band; the caption notice as after every release.
        QCOMPARE(f.st().m_nZoom, 0);
        // A modified drag must not leave the state of a zoom drag behind, or the plain drag below
        // would start from it.
        QVERIFY(!PlotixProbe::d(*f.p).dragging);
        QCOMPARE(f.notices(), 1);
        QCOMPARE(linesOf(f.frame(), f.plot(), kCursorColor[cursor]), std::vector<int>{f.plot().right - 1});
        // A plain drag afterwards still zooms.
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, f.at(40, 20));
        dragTo(f.p, f.at(200, 200));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, f.at(200, 200));
        QCOMPARE(f.st().m_nZoom, 1);
        QCOMPARE(f.notices(), 1);
    }

    void menuEntries()
    {
        Fixture f;
        const QPoint pos = f.at(100, 100);
        // The event is handled before sendEvent returns, and the menu is then found as a child of
        // the widget. The old menu must be gone before the next call, or findChild could return
        // that one instead.
        auto openMenu = [&] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, pos, f.p->mapToGlobal(pos));
            QCoreApplication::sendEvent(f.p, &e);
            return f.p->findChild<QMenu *>();
        };
        QMenu *menu = openMenu();
        QVERIFY(menu);
        const QList<QAction *> acts = menu->actions();
        // Checked before entries are picked by index: 4 is the separator, 5 cursor A and 6 cursor
        // B.
        QVERIFY(acts.size() >= 7);
        QVERIFY(acts[4]->isSeparator());
        QCOMPARE(acts[5]->text(), QStringLiteral("光标 A"));
        QCOMPARE(acts[6]->text(), QStringLiteral("光标 B"));
        QVERIFY(!acts[5]->isChecked() && !acts[6]->isChecked());
        acts[6]->trigger();
        menu->close();
        // The menu goes away only once events are processed, so this waits for it, five seconds at
        // most.
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
        // B appears two thirds across the shown window.
        QVERIFY(f.p->IsCursorShown(1) && !f.p->IsCursorShown(0));
        // Positions count records, so two thirds of the 1000 shown is 666.67. The 2000 here comes
        // from 1000 * 2 / 3 and is not the real range.
        QVERIFY(std::abs(f.p->GetCursorPosition(1) - 2000.f / 3) < 1e-2);
        QCOMPARE(linesOf(f.frame(), f.plot(), kCursorColor[1]).size(), std::size_t(1));
        menu = openMenu();
        // The menu opened anew has to show the cursor's present state, and triggering the entry
        // again takes the cursor away.
        QVERIFY(menu->actions()[6]->isChecked());
        menu->actions()[6]->trigger(); // hides it again
        menu->close();
        QVERIFY(!f.p->IsCursorShown(1));
        QVERIFY(linesOf(f.frame(), f.plot(), kCursorColor[1]).empty());
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
        // The owner may send the command too (WM_COMMAND 1030: cursor A).
        postMessage(f.p, 0x0111, 1030);
        // Delivers just the posted messages of this type at once, so the command has taken effect
        // before the checks and no event loop is needed.
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        QVERIFY(f.p->IsCursorShown(0));
        QVERIFY(std::abs(f.p->GetCursorPosition(0) - 1000.f / 3) < 1e-2);
    }

    // The box gives each number in its channel's scale format at the shown
    // level (Δt in the time format): a position reads as a whole number at
    // the overview, never with an exponent.
    void boxLinesInTheChannelFormat_data()
    {
        // Counts the zoom drags made before the lines are read. The time is (20 - 10) * 2 = 20 at
        // each level; only the number of decimals changes.
        QTest::addColumn<int>("zooms");
        QTest::addColumn<QString>("ch1");
        QTest::addColumn<QString>("ch2");
        QTest::newRow("overview") << 0
            << QStringLiteral("CH1 A 209060 B 209060 \u0394t 20 \u0394 0 min 209060 max 209060 mean 209060 RMS 209060")
            << QStringLiteral("CH2 A 1 B 1 \u0394t 20 \u0394 0 min 1 max 1 mean 1 RMS 1");
        QTest::newRow("level 1") << 1
            << QStringLiteral("CH1 A 209060.4 B 209060.4 \u0394t 20.0 \u0394 0.0 min 209060.4 max 209060.4 mean 209060.4 RMS 209060.4")
            << QStringLiteral("CH2 A 1.2 B 1.2 \u0394t 20.0 \u0394 0.0 min 1.2 max 1.2 mean 1.2 RMS 1.2");
        // Here the two formats part: the time has three decimals, the channel values stop at two,
        // so 1.23456 reads 1.23.
        QTest::newRow("level 3: two decimals at most") << 3
            << QStringLiteral("CH1 A 209060.41 B 209060.41 \u0394t 20.000 \u0394 0.00 min 209060.41 max 209060.41 mean 209060.41 RMS 209060.41")
            << QStringLiteral("CH2 A 1.23 B 1.23 \u0394t 20.000 \u0394 0.00 min 1.23 max 1.23 mean 1.23 RMS 1.23");
    }
    void boxLinesInTheChannelFormat()
    {
        QFETCH(int, zooms);
        QFETCH(QString, ch1);
        QFETCH(QString, ch2);
        MessageSink sink;
        auto *p = new Plotix(&sink);
        setUpTwoChannels(*p);
        for (int i = 0; i < 1000; ++i) {
            // Constant channels make every value equal, so only the format can differ. Floats of
            // this size are 1/64 apart, so 209060.41 is held as 209060.40625, which still rounds
            // to .41, .4 and no decimals.
            p->AddValueToArraryCHN1(i, 209060.41f);
            p->AddValueToArraryCHN2(i, 1.23456f);
        }
        p->RefreshDisplay();
        for (int k = 0; k < zooms; ++k) {
            // Read again for each drag. Staying 20 pixels inside each edge zooms in only a little
            // per pass, and the check after the loop makes sure each drag added exactly one level.
            const PlotRect &r = PlotixProbe::st(*p).m_rcPlot;
            const QPoint a(r.left + 20, r.top + 20), b(r.right - 20, r.bottom - 20);
            QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
            dragTo(p, b);
            QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
        }
        QCOMPARE(PlotixProbe::st(*p).m_nZoom, zooms);
        p->SetCursorPosition(0, 10);
        p->SetCursorPosition(1, 20);
        // Asks for the text itself rather than reading pixels. The font's metrics go in because
        // they decide where a line too wide for the plot is broken.
        const auto lines = cursorBoxLines(PlotixProbe::st(*p), PlotixProbe::d(*p).cursors,
                                          QFontMetrics(PlotixProbe::d(*p).fontLabel));
        // A channel's line and its continuation, if the plot is too narrow.
        QStringList joined;
        for (const CursorBoxLine &l : lines) {
            // A swatch of 0 marks a continuation, whose first three characters are dropped before
            // it is joined on. The very first line must have a swatch, as there is nothing before
            // it to append to.
            if (l.swatch != 0)
                joined << l.text;
            else
                joined.last() += l.text.mid(3);
        }
        QCOMPARE(joined, QStringList({ch1, ch2}));
        // The opaque alpha keeps a channel's swatch from being 0 even if its colour is black, so
        // it can't be taken for a continuation.
        QCOMPARE(lines.front().swatch, PlotixProbe::st(*p).m_crChannel[0] | 0xFF000000u);
        QVERIFY(rec.boxes.empty());
    }

    void figuresDrawnOnlyWithCursors()
    {
        Fixture f;
        // Taken before any cursor is shown, as the reference both for what the box changes and for
        // the frame after hiding.
        const QImage plain = f.frame();
        f.p->SetCursorPosition(0, 100);
        f.p->SetCursorPosition(1, 200);
        const QImage with = f.frame();
        // The figures' box sits at the plot's top left: a dark ground, light
        // text whatever the channel's colour, and channel 1's colour only in
        // the swatch before its line.
        const PlotRect &r = f.plot();
        int light = 0, red = 0, redRight = 0;
        for (int y = r.top + 4; y < r.top + 40; ++y)
            for (int x = r.left + 4; x < r.left + 300; ++x) {
                const QRgb c = with.pixel(x, y);
                // Pixels the box left unchanged are skipped, so the grid and curves beneath can't
                // add to the counts.
                if (c == plain.pixel(x, y))
                    continue;
                // Light grey, its strokes antialiased: bright and colourless.
                light += qGray(c) > 120 && std::abs(qRed(c) - qBlue(c)) < 30 && std::abs(qRed(c) - qGreen(c)) < 30;
                const bool isRed = qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) < 60;
                red += isRed;
                // Red from 16 pixels into the plot onwards would mean that text, and not just the
                // swatch, uses the channel's colour.
                redRight += isRed && x >= r.left + 16;
            }
        QVERIFY2(light > 50, qPrintable(QString::number(light)));
        QVERIFY2(red >= 8 * 8, qPrintable(QString::number(red)));
        QCOMPARE(redRight, 0);
        // The ground lets what lies beneath show through, dimmed: the grid's
        // dots in the box are darker than without it, yet not black.
        int dimmed = 0;
        for (int y = r.top + 6; y < r.top + 40; ++y)
            for (int x = r.left + 6; x < r.left + 300; ++x) {
                const QRgb was = plain.pixel(x, y), now = with.pixel(x, y);
                dimmed += qGreen(was) > 100 && qGreen(now) > 10 && qGreen(now) < qGreen(was) && qRed(now) < 150;
            }
        QVERIFY2(dimmed > 0, "nothing beneath the figures shows through");
        f.p->ShowCursor(0, false);
        f.p->ShowCursor(1, false);
        // Hiding both cursors has to restore the frame pixel for pixel, with no trace of lines or
        // box.
        QCOMPARE(f.frame(), plain);
    }
};

QTEST_MAIN(TestPlotixCursor)
#include "tst_plot_cursor.moc"
