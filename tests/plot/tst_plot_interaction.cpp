// Mouse and messages on the real widget: zoom rectangles and clicks, the
// colour menu and commands, the caption notice, the text message and the
// middle-button box. Every modal window goes to the recorder.

#include "PlotixTestSupport.h"
#include "plot/PlotixTrace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <memory>

namespace {

// The owner dialog with its plot: overview 0..1000 points on a plot area
// exactly 400 pixels wide, channel ranges -100..100, -50..50, 0..100, -200..200.
struct Fixture {
    // Must stay declared before p: members are built in declaration order, and p's initialiser
    // passes the address of the sink.
    MessageSink sink;
    Plotix *p;
    // The defaults give 2 real units per point (2000 over 1000 points) and 2.5 points per pixel on
    // the 400-pixel plot, so one pixel is 5 real units. The expected numbers in the tests rest on
    // these ratios. Tests pass another realEnd to shift the real-unit limits, or a zero c1min to
    // take away channel 1's ratio.
    explicit Fixture(int realEnd = 2000, float c1min = -100, float c1max = 100)
        : p(new Plotix(&sink))
    {
        p->SetSelectChannelType(1, 1, 1, 1);
        p->CreateDrawBuffer(1000);
        p->SetXRange(0, 1000, 1);
        p->SetXRealRange(0, realEnd);
        p->SetRangeCHN1(c1min, c1max, 1);
        p->SetRangeCHN2(-50, 50);
        p->SetRangeCHN3(0, 100);
        p->SetRangeCHN4(-200, 200);
        p->SetDisplayCHN1(1);
        p->SetDisplayCHN2(1);
        p->SetDisplayCHN3(1);
        p->SetDisplayCHN4(1);
        // This first refresh is there to get the margins: they are read from the layout just
        // below, and the widget width is then chosen so that exactly 400 pixels are left for the
        // plot.
        p->RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(*p).layout;
        const int width = 400 + lay.marginLeft + lay.marginRight;
        // The first refresh has already made the layers at the old size, and a layer is not made
        // again just because the rectangle changes. Emptying both before the new rectangle is set
        // lets the next refresh create them at the final width.
        PlotixProbe::d(*p).grid = QImage(); // layers at the final size
        PlotixProbe::d(*p).trace = QImage();
        p->ShowScreanRect(QRect(0, 0, width, 360));
        p->resize(width, 360);
        sink.resize(width, 360);
        p->initial();
        p->RefreshDisplay();
        sink.show();
    }
    PlotixState &st() { return PlotixProbe::st(*p); }
    // A reference into the live state, not a copy, so it follows later refreshes. Tests that
    // compare against a fixed rectangle copy it first.
    const PlotRect &plot() { return st().m_rcPlot; }
    // Turns an offset from the plot's top left corner into widget coordinates. With the default
    // fixture, dx = 40 is point 100 and real value 200.
    QPoint at(int dx, int dy) { return {plot().left + dx, plot().top + dy}; }
    void drag(QPoint a, QPoint b)
    {
        QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
        dragTo(p, b);
        QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
    }
    // Counts the caption notices since the last call; taking them empties the sink, so each call
    // covers only what happened in between. A notice with the wrong parameters gives -1, which
    // matches no expected count and so fails the calling test.
    int notices()
    {
        int n = 0;
        for (const auto &r : sink.take(WM_NCLBUTTONDOWN)) {
            if (r.wParam != HTCAPTION || r.lParam != 0)
                return -1;
            ++n;
        }
        return n;
    }
};

} // namespace

// Each test builds its own Fixture, but the dialog recorder is shared by all of them. A test that
// expects a message box or colour dialog has to check it and clear that list itself, because
// cleanup() fails on anything left over.
class TestPlotixInteraction : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase()
    {
        // The middle-button test expects this name as the caption of its message box.
        QApplication::setApplicationDisplayName(QStringLiteral("Axtune"));
        rec.install();
    }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        QVERIFY2(rec.colorPresets.empty(), "a colour dialog no test expected");
        rec.reset();
    }

    void zoomExample()
    {
        Fixture f;
        QCOMPARE(f.plot().width(), 400);
        const int H = f.plot().height();
        // Value per pixel row for channel 1, whose range spans 200. Rows count downwards, so a row
        // dy below the top stands for -100 + (H - dy) * ypp; that is why the lower bound below
        // uses the release row 120 and the upper one the press row 20.
        const float ypp = 200.0f / H;
        f.p->grab(); // a first frame to draw the rubber band over
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, f.at(40, 20));
        QCOMPARE(f.p->cursor().shape(), Qt::CrossCursor);
        dragTo(f.p, f.at(120, 120));
        // While dragging: the last frame with a white-framed rectangle on top.
        const QImage band = f.p->grab().toImage();
        const QImage &compose = PlotixProbe::d(*f.p).compose;
        QCOMPARE(band.pixel(f.at(40, 20)), qRgb(255, 255, 255));
        // The frame's last pixel lies one short of the release point: the right and bottom edges
        // of the rectangle are exclusive.
        QCOMPARE(band.pixel(f.at(119, 119)), qRgb(255, 255, 255));
        QCOMPARE(band.pixel(f.at(80, 70)), compose.pixel(f.at(80, 70)));
        // Outside the rectangle the expected colour is the composed frame with 5 or-ed into red,
        // while the inside, checked one line up, shows the frame unchanged.
        QCOMPARE(band.pixel(f.at(200, 200)), compose.pixel(f.at(200, 200)) | qRgb(5, 0, 0));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, f.at(120, 120));
        QCOMPARE(f.p->cursor().shape(), Qt::ArrowCursor);

        const PlotixState &st = f.st();
        QCOMPARE(st.m_nZoom, 1);
        // Pixels 40 to 120 at 2.5 points each are points 100 to 300, and at 2 real units a point
        // that is 200 to 600. The 200 points now fill 400 pixels, hence a point scale of 2.
        QCOMPARE(st.m_fXMin[1], 100.0f);
        QCOMPARE(st.m_fXMax[1], 300.0f);
        QCOMPARE(st.m_fRealStart[1], 200.0f);
        QCOMPARE(st.m_fRealEnd[1], 600.0f);
        QCOMPARE(st.m_fPointScale, 2.0f);
        QCOMPARE(texts(PlotixProbe::d(*f.p).layout.timeLabels),
                 QStringList({"200", "240", "280", "320", "360", "400", "440", "480", "520", "560", "600"}));
        // Channel 1 takes the rectangle's rows; the others follow by ratio.
        const float c1min = -100 + (H - 120) * ypp, c1max = -100 + (H - 20) * ypp;
        QVERIFY(qAbs(st.m_fYMin[0][1] - c1min) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMax[0][1] - c1max) < 1e-3f);
        // Each bound is scaled by how far channel 1's same bound moved: new = own old bound * new
        // channel 1 bound / old channel 1 bound. Channel 4's upper bound is 200 against 100, so it
        // gets twice channel 1's new maximum.
        QVERIFY(qAbs(st.m_fYMax[1][1] - 50 * c1max / 100) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMin[1][1] - 50 * c1min / 100) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMax[2][1] - c1max) < 1e-3f);
        // A bound of zero stays zero under scaling, whatever channel 1's lower bound does.
        QCOMPARE(st.m_fYMin[2][1], 0.0f);
        QVERIFY(qAbs(st.m_fYMax[3][1] - 2 * c1max) < 1e-3f);
        // Level 0 is kept for the way back.
        QCOMPARE(st.m_fXMax[0], 1000.0f);
        QCOMPARE(st.m_fYMax[0][0], 100.0f);
        QCOMPARE(f.notices(), 1);
        // Once the rectangle is gone the window shows the composed frame.
        const QImage after = f.p->grab().toImage();
        QVERIFY(after.pixel(f.at(40, 20)) != qRgb(255, 255, 255));
    }

    // The zoomed time span is cut to whole tens of real units; the window
    // end must come from the cut end, or the labels run past the points.
    void zoomCutsToWholeTens_data()
    {
        QTest::addColumn<int>("toX"); // release, pixels right of the plot's left edge
        QTest::addColumn<float>("xmax");
        QTest::addColumn<QStringList>("labels");
        // 2.5 points and 5 real units a pixel from 40 px on: 200 real units on.
        QTest::newRow("400 units, whole tens") << 120 << 300.0f
            << QStringList{"200", "240", "280", "320", "360", "400", "440", "480", "520", "560", "600"};
        // Trace: 125 - 40 = 85 pixels are 425 real units, cut to 420. The window then ends at 200
        // + 420 = 620 real units, which is point 310, and ten label steps of 42 lead exactly
        // there.
        QTest::newRow("425 units, cut to 420") << 125 << 310.0f
            << QStringList{"200", "242", "284", "326", "368", "410", "452", "494", "536", "578", "620"};
        QTest::newRow("417.5 units, cut to 410") << 123 << 305.0f
            << QStringList{"200", "241", "282", "323", "364", "405", "446", "487", "528", "569", "610"};
    }
    void zoomCutsToWholeTens()
    {
        QFETCH(int, toX);
        QFETCH(float, xmax);
        QFETCH(QStringList, labels);
        Fixture f;
        QCOMPARE(f.plot().width(), 400);
        // Every point gets a sample, so that the mapped points can be indexed by point number:
        // pts[310] is the sample at x = 310.
        for (int i = 0; i < 1000; ++i)
            f.p->AddValueToArraryCHN1(i, 0);
        f.drag(f.at(40, 20), f.at(toX, 120));
        const PlotixState &st = f.st();
        QCOMPARE(st.m_nZoom, 1);
        QCOMPARE(st.m_fXMin[1], 100.0f);
        QCOMPARE(st.m_fXMax[1], xmax);
        QCOMPARE(texts(PlotixProbe::d(*f.p).layout.timeLabels), labels);
        // The sample at the window end sits on the plot's right edge (up to
        // the rounding of the new level's scale), under the last label; the
        // one before the window start left of the plot.
        std::vector<QPoint> pts;
        mapTrace(st, 0, pts);
        QVERIFY(qAbs(pts[std::size_t(xmax)].x() - f.plot().right) <= 1);
        QCOMPARE(pts[100].x(), f.plot().left);
        QVERIFY(pts[99].x() < f.plot().left);
        QCOMPARE(f.notices(), 1);
    }

    void followWhenChannelOneBoundIsZero()
    {
        Fixture f(2000, 0, 200); // channel 1 has no ratio to a zero minimum
        const int H = f.plot().height();
        const float ypp = 200.0f / H;
        f.drag(f.at(40, 20), f.at(120, 120));
        const PlotixState &st = f.st();
        QCOMPARE(st.m_nZoom, 1);
        // Without a usable ratio the bounds follow by position inside the range: lo and hi are
        // fractions of channel 1's span of 200. For a plot 320 rows high, lo would be 200 / 320 =
        // 0.625, and channel 2's minimum -50 + 0.625 * 100 = 12.5.
        const float lo = (H - 120) * ypp / 200, hi = (H - 20) * ypp / 200; // relative
        QVERIFY(qAbs(st.m_fYMin[1][1] - (-50 + lo * 100)) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMax[1][1] - (-50 + hi * 100)) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMin[2][1] - lo * 100) < 1e-3f);
        QVERIFY(qAbs(st.m_fYMax[3][1] - (-200 + hi * 400)) < 1e-3f);
        QCOMPARE(f.notices(), 1);
    }

    void snapping_data()
    {
        QTest::addColumn<int>("pressFromLeft");
        QTest::addColumn<int>("releaseFromRight");
        QTest::addColumn<float>("xmin");
        QTest::addColumn<float>("xmax");
        // Fewer than 10 pixels from a side edge snaps to that edge; 10 pixels do not. Unsnapped,
        // 10 pixels are 25 points, giving 25 on the left and 975 on the right. All four spans are
        // whole tens in real units, so the cut to tens does not alter these numbers.
        QTest::newRow("7 and 9 px: both snap") << 7 << 9 << 0.0f << 1000.0f;
        QTest::newRow("10 and 10 px: neither") << 10 << 10 << 25.0f << 975.0f;
        QTest::newRow("start snaps") << 7 << 10 << 0.0f << 975.0f;
        QTest::newRow("end snaps") << 10 << 9 << 25.0f << 1000.0f;
    }
    void snapping()
    {
        QFETCH(int, pressFromLeft);
        QFETCH(int, releaseFromRight);
        Fixture f;
        f.drag(f.at(pressFromLeft, 10), f.at(400 - releaseFromRight, 200));
        QCOMPARE(f.st().m_nZoom, 1);
        QTEST(f.st().m_fXMin[1], "xmin");
        QTEST(f.st().m_fXMax[1], "xmax");
        QCOMPARE(f.notices(), 1);
    }

    void dragClampsToThePlot()
    {
        Fixture f;
        const PlotRect r = f.plot();
        PlotixPrivate &d = PlotixProbe::d(*f.p);
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, f.at(50, 50));
        QVERIFY(d.dragging);
        dragTo(f.p, QPoint(r.left - 30, r.top - 30));
        QCOMPARE(d.dragEnd, QPoint(r.left, r.top));
        dragTo(f.p, QPoint(r.right + 5, r.bottom + 5));
        QCOMPARE(d.dragEnd, QPoint(r.right, r.bottom));
        // The expected y is the plot's bottom, as after the move before, and not the mouse's own
        // row at top + 60.
        dragTo(f.p, QPoint(r.left - 30, r.top + 60)); // only x is outside
        QCOMPARE(d.dragEnd, QPoint(r.left, r.bottom));
        // Snapping already works during the drag: x jumps to the right edge while y follows the
        // mouse.
        dragTo(f.p, f.at(395, 70)); // inside, 5 px from the right edge
        QCOMPARE(d.dragEnd, QPoint(r.right, r.top + 70));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(r.right + 20, r.top + 70));
        QVERIFY(!d.dragging);
        QCOMPARE(f.st().m_nZoom, 0); // released outside: nothing
        QCOMPARE(f.notices(), 1);
        // A press outside the plot starts no drag but moves the start corner.
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!d.dragging);
        QCOMPARE(d.dragStart, QPoint(r.left, r.top));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // The notice belongs to the button release, so it comes even though no drag was under way.
        QCOMPARE(f.notices(), 1);
    }

    void clickOrZoom_data()
    {
        QTest::addColumn<int>("startLevel");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("endLevel");
        // A rectangle of 5 pixels or less in either direction counts as a click and goes back one
        // level, or does nothing at level 0. Both sides must exceed 5 to zoom. The 6 x 6 row still
        // covers 6 * 5 = 30 real units, so the minimum span does not interfere.
        QTest::newRow("5 wide at level 0") << 0 << 5 << 80 << 0;
        QTest::newRow("5 high at level 0") << 0 << 80 << 5 << 0;
        QTest::newRow("6 x 6 zooms") << 0 << 6 << 6 << 1;
        QTest::newRow("5 x 5 at level 3") << 3 << 5 << 5 << 2;
        QTest::newRow("5 wide at level 3") << 3 << 5 << 100 << 2;
        QTest::newRow("a plain click at level 1") << 1 << 0 << 0 << 0;
    }
    void clickOrZoom()
    {
        QFETCH(int, startLevel);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, endLevel);
        Fixture f;
        PlotixPrivate &d = PlotixProbe::d(*f.p);
        QStringList timeBack, scaleBack;
        float xminBack = 0, xmaxBack = 0;
        for (int level = 1; level <= startLevel; ++level) {
            // At the top of each pass the plot is still at level - 1. The labels of the level to
            // return to must be caught here, before the next drag replaces them in the layout.
            if (level - 1 == endLevel) {
                timeBack = texts(d.layout.timeLabels);
                scaleBack = texts(d.layout.scale[1]);
            }
            f.drag(f.at(20, 20), f.at(300, 200));
            QCOMPARE(f.st().m_nZoom, level);
        }
        if (startLevel > 0) {
            xminBack = f.st().m_fXMin[endLevel];
            xmaxBack = f.st().m_fXMax[endLevel];
        }
        const float xmin = f.st().m_fXMin[startLevel], xmax = f.st().m_fXMax[startLevel];
        // Throws away the notices of the preparing drags, so that the count below covers the
        // tested drag alone.
        f.notices();
        f.drag(f.at(100, 100), f.at(100 + w, 100 + h));
        QCOMPARE(f.st().m_nZoom, endLevel);
        QCOMPARE(f.notices(), 1);
        if (endLevel < startLevel) {
            // Back out: the earlier level shows as it did.
            QCOMPARE(texts(d.layout.timeLabels), timeBack);
            QCOMPARE(texts(d.layout.scale[1]), scaleBack);
            QCOMPARE(f.st().m_fXMin[endLevel], xminBack);
            QCOMPARE(f.st().m_fXMax[endLevel], xmaxBack);
            // The deeper tables stay filled.
            QCOMPARE(f.st().m_fXMin[startLevel], xmin);
            QCOMPARE(f.st().m_fXMax[startLevel], xmax);
        } else if (endLevel == startLevel) {
            QCOMPARE(f.st().m_fXMin[0], 0.0f);
            QCOMPARE(f.st().m_fXMax[0], 1000.0f);
            QCOMPARE(f.st().m_fXMax[1], 0.0f); // no zoom happened
        }
    }

    void levelFourteenIsTheLimit()
    {
        Fixture f(20000000); // 20000 real units per point: room for 14 halvings
        for (int level = 1; level <= 14; ++level) {
            // The rectangle is half the plot in both directions, shifted by 20 pixels. After 14
            // halvings about 20000000 / 16384 = 1220 real units remain, far above the 10-unit
            // minimum, so the span cannot stop the zoom before the level limit does.
            f.drag(f.at(20, 20), f.at(f.plot().width() / 2 + 20, f.plot().height() / 2 + 20));
            QCOMPARE(f.st().m_nZoom, level);
        }
        QVERIFY(rec.boxes.empty());
        const float xmin = f.st().m_fXMin[14], xmax = f.st().m_fXMax[14];
        const float ymax = f.st().m_fYMax[0][14];
        // This rectangle would still span roughly 550 real units, so the refusal comes from the
        // level limit and not from a short span.
        f.drag(f.at(20, 20), f.at(200, 150));
        QCOMPARE(rec.boxes.size(), std::size_t(1));
        QCOMPARE(rec.boxes[0].text, QStringLiteral("It has been enlarged to the limit."));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Max"));
        QCOMPARE(rec.boxes[0].icon, QMessageBox::NoIcon);
        rec.boxes.clear();
        QCOMPARE(f.st().m_nZoom, 14);
        QCOMPARE(f.st().m_fXMin[14], xmin);
        QCOMPARE(f.st().m_fXMax[14], xmax);
        QCOMPARE(f.st().m_fYMax[0][14], ymax);
        // Fourteen zooms plus the refused drag: a refusal still sends its notice.
        QCOMPARE(f.notices(), 15);
    }

    void shortSpan_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zoomed");
        // 0.2 real units per point, 2.5 points per pixel: 20 px are 10 units.
        QTest::newRow("19 px, 9.5 units") << 19 << false;
        QTest::newRow("20 px, 10 units") << 20 << true;
    }
    // Ten real units is the smallest span accepted. Cut to whole tens, 9.5 units would leave a
    // window of zero width. The refusal shows the same box as the level limit.
    void shortSpan()
    {
        QFETCH(int, width);
        QFETCH(bool, zoomed);
        Fixture f(200);
        f.drag(f.at(40, 20), f.at(40 + width, 200));
        QCOMPARE(f.st().m_nZoom, zoomed ? 1 : 0);
        if (zoomed) {
            QCOMPARE(f.st().m_fRealStart[1], 20.0f);
            QCOMPARE(f.st().m_fRealEnd[1], 30.0f);
            QCOMPARE(f.st().m_fXMax[1], 150.0f);
        } else {
            QCOMPARE(rec.boxes.size(), std::size_t(1));
            QCOMPARE(rec.boxes[0].text, QStringLiteral("It has been enlarged to the limit."));
            QCOMPARE(rec.boxes[0].caption, QStringLiteral("Max"));
            rec.boxes.clear();
        }
        QCOMPARE(f.notices(), 1);
    }

    void colourMenu_data()
    {
        // The preset is the colour the dialog opens with, which need not be the channel's current
        // one: CHN2 opens with dark green while the channel is drawn in yellow.
        QTest::addColumn<int>("ch");
        QTest::addColumn<QColor>("preset");
        QTest::newRow("CHN1") << 1 << QColor(196, 8, 21);
        QTest::newRow("CHN2") << 2 << QColor(0, 64, 0);
        QTest::newRow("CHN3") << 3 << QColor(128, 0, 255);
        QTest::newRow("CHN4") << 4 << QColor(0, 0, 255);
    }
    void colourMenu()
    {
        QFETCH(int, ch);
        QFETCH(QColor, preset);
        Fixture f;
        const QPoint pos = f.at(100, 100);
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, f.p->mapToGlobal(pos));
        QCoreApplication::sendEvent(f.p, &e);
        auto *menu = f.p->findChild<QMenu *>();
        QVERIFY(menu);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        // The colour entries come first; the cursor entries follow after a separator.
        QCOMPARE(items.mid(0, 4), QStringList({"Color CHN1", "Color CHN2", "Color CHN3", "Color CHN4"}));
        // The answer has to be queued before the trigger, since the dialog runs and is answered
        // inside that call.
        rec.colorAnswers.push_back(QColor(10, 20, 30));
        menu->actions()[ch - 1]->trigger();
        menu->close();
        QCOMPARE(rec.colorPresets, std::vector<QColor>{preset});
        rec.colorPresets.clear();
        const auto posted = f.sink.take(WM_CHANNEL_COLOR);
        QCOMPARE(posted.size(), std::size_t(1));
        QCOMPARE(posted[0].wParam, std::uintptr_t(ch));
        // The message carries red in the low byte: 10, 20, 30 become 0A, 14, 1E from the bottom
        // up. The plot's own state keeps the colour in QRgb order, with red above blue, so the two
        // values must not be compared directly.
        QCOMPARE(posted[0].lParam, std::intptr_t(0x001E140A)); // 0x00BBGGRR
        for (int c = 0; c < kPlotChannels; ++c)
            QCOMPARE(f.st().m_crChannel[c] == qRgb(10, 20, 30), c == ch - 1);
        // The refresh used it: the channel's scale labels wear the new colour.
        QCOMPARE(PlotixProbe::d(*f.p).layout.scale[ch - 1][0].color, qRgb(10, 20, 30));
        // The menu does not go away inside close(), so the check lets the event loop run for up to
        // two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 2000); // destroyed
    }

    void backgroundColourAndCancel()
    {
        Fixture f;
        rec.colorAnswers.push_back(QColor(0, 0, 90));
        postMessage(f.p, 0x0111, 1025); // WM_COMMAND: background colour
        // Delivers the posted message at once and only that event type, so the checks below need
        // not wait for the event loop.
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        QCOMPARE(rec.colorPresets, std::vector<QColor>{QColor(255, 0, 0)});
        QCOMPARE(f.st().m_crPlotBack, qRgb(0, 0, 90));
        const PlotRect r = f.plot();
        QCOMPARE(PlotixProbe::d(*f.p).grid.pixel(r.left + 3, r.top + 3), qRgb(0, 0, 90));
        // Only channel colours are reported to the owner; a new background stays inside the plot.
        QVERIFY(f.sink.take(WM_CHANNEL_COLOR).empty());
        // Cancelled: nothing changes and nothing is posted.
        rec.colorPresets.clear();
        // No answer is queued this time, which the recorder treats as a cancelled dialog.
        postMessage(f.p, 0x0111, 1027);
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        QCOMPARE(rec.colorPresets, std::vector<QColor>{QColor(0, 64, 0)});
        rec.colorPresets.clear();
        QCOMPARE(f.st().m_crChannel[1], qRgb(255, 255, 0));
        QVERIFY(f.sink.take(WM_CHANNEL_COLOR).empty());
    }

    void captionNoticeOnEveryLeftRelease()
    {
        Fixture f;
        QTest::mouseClick(f.p, Qt::LeftButton, Qt::NoModifier, f.at(50, 50));
        QCOMPARE(f.notices(), 1);
        QTest::mouseClick(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(3, 300)); // outside
        QCOMPARE(f.notices(), 1);
        f.drag(f.at(40, 20), f.at(120, 120)); // a zoom
        QCOMPARE(f.notices(), 1);
        QTest::mouseClick(f.p, Qt::RightButton, Qt::NoModifier, f.at(50, 50));
        QCOMPARE(f.notices(), 0);
        // Closes any menu the right click brought up, so that none is left open when the test
        // ends.
        for (QMenu *m : f.p->findChildren<QMenu *>())
            m->close();
    }

    void middleButtonBox()
    {
        Fixture f;
        QTest::mouseClick(f.p, Qt::MiddleButton, Qt::NoModifier, f.at(50, 50));
        QCOMPARE(rec.boxes.size(), std::size_t(1));
        QCOMPARE(rec.boxes[0].text, QStringLiteral("OnMButtonUp is OK!"));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Axtune"));
        rec.boxes.clear();
        QCOMPARE(f.notices(), 0);
    }

    void showText()
    {
        Plotix::setStringTable([](unsigned id) {
            return id == 7 ? QStringLiteral("SERVO READY") : QString();
        });
        Fixture f;
        // Counts strongly yellow pixels in the grid layer, strictly inside the plot frame. Channel
        // 2's colour is yellow too, so its scale labels beside the plot must stay out of the
        // count.
        auto yellowInPlot = [&f] {
            const QImage &g = PlotixProbe::d(*f.p).grid;
            const PlotRect r = f.plot();
            int n = 0;
            for (int y = r.top + 1; y < r.bottom; ++y)
                for (int x = r.left + 1; x < r.right; ++x) {
                    const QRgb c = g.pixel(x, y);
                    n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
                }
            return n;
        };
        QCOMPARE(yellowInPlot(), 0);
        postMessage(f.p, WM_PLOT_SHOWTEXT, 7);
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        // A loose lower limit, because the exact number of pixels depends on the font and its
        // smoothing.
        QVERIFY(yellowInPlot() > 30);
        // Unknown identifier: the refresh wipes the old text, nothing new.
        postMessage(f.p, WM_PLOT_SHOWTEXT, 8);
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        QCOMPARE(yellowInPlot(), 0);
        // The string table is static and outlives the fixture, so it is emptied again for whatever
        // runs next.
        Plotix::setStringTable({});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPlotixInteraction)
#include "tst_plot_interaction.moc"
