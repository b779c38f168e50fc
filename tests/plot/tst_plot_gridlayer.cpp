// The grid layer is drawn again only when something it shows changed, and a
// step back reuses the layer of the level before: after every change it must
// hold exactly what a new plot draws for that state.

#include "PlotixTestSupport.h"

#include <QTest>

namespace {

// The state the grid-layer tests start from: four channels with scales,
// captions, units and a short trace.
void gridBase(Plotix &p)
{
    p.SetSelectChannelType(1, 1, 1, 1);
    p.SetCurrentChannel("pos", "spd", "cur", "trq");
    p.SetXUnits("ms");
    p.CreateDrawBuffer(100);
    for (int i = 0; i < 100; ++i)
        p.AddValueToArraryCHN1(i, float(i % 30));
    p.SetXRange(0, 100, 1);
    p.SetXRealRange(0, 1000);
    p.SetRangeCHN1(-100, 100, 1);
    p.SetRangeCHN2(0, 1200);
    p.SetRangeCHN3(-50, 50);
    p.SetRangeCHN4(-5, 5);
    p.SetDisplayCHN1(1);
    p.SetDisplayCHN2(1);
    p.SetDisplayCHN3(1);
    p.SetDisplayCHN4(1);
}

// Level 1 of the zoom with its own tables, as a zoom rectangle would leave it.
void toLevel1(PlotixState &st)
{
    st.m_nZoom = 1;
    st.m_fXMin[1] = 20;
    st.m_fXMax[1] = 60;
    st.m_fRealStart[1] = 200;
    st.m_fRealEnd[1] = 600;
    for (int c = 0; c < kPlotChannels; ++c) {
        st.m_fYMin[c][1] = st.m_fYMin[c][0] / 2;
        st.m_fYMax[c][1] = st.m_fYMax[c][0] / 2;
    }
}

enum GridChange {
    NoChange, ScreenSmaller, ScreenMoved, ZoomLevel, RangeCh1, RangeCh2, RangeCh3, RangeCh4,
    JustBelowZero, RealRange, XUnits, Caption, ShowFlag, ChannelType, ChannelColor, PlotBack,
    GridColor, FrameColor, Ch2Width, Ch2WidthDrawn, LabelFont, CaptionFont, AfterShowText, StepBack,
    StepBackAfterShowText, StepBackMovedScreen
};

// What a row changes from: applied to both plots before their first refresh.
void gridPrepare(Plotix &p, int change)
{
    PlotixState &st = PlotixProbe::st(p);
    if (change == JustBelowZero) {
        toLevel1(st); // no opening up of narrow ranges past the overview
        st.m_fYMin[3][1] = 0.0f;
        st.m_fYMax[3][1] = 1.0f;
    } else if (change == Ch2Width) {
        p.SetDisplayCHN2(0); // channel 3 sits past channel 2's last width
    } else if (change == StepBackMovedScreen) {
        p.SetDisplayCHN2(0); // the carried width stays, so the keys can repeat
    }
}

// Brings the plot to the row's state. With history the plot goes there the
// way a user would, through refreshes of other states on the way; without,
// it is a new plot that gets only the layer the display rectangle leaves
// untouched (a layer is made once, at the first rectangle's size).
void gridChange(Plotix &p, int change, bool history)
{
    PlotixState &st = PlotixProbe::st(p);
    PlotixPrivate &d = PlotixProbe::d(p);
    auto showText = [&p] {
        postMessage(&p, WM_PLOT_SHOWTEXT, 7);
        QCoreApplication::sendPostedEvents(&p, CPostedMessage::kType);
    };
    switch (change) {
    case NoChange: break;
    case ScreenSmaller:
    case ScreenMoved:
        if (!history)
            p.RefreshDisplay();
        if (change == ScreenSmaller)
            p.ShowScreanRect(0, 0, 700, 300);
        else
            p.ShowScreanRect(6, 4, 826, 364);
        break;
    case ZoomLevel: toLevel1(st); break;
    case RangeCh1: p.SetRangeCHN1(-60, 60, 1); break;
    case RangeCh2: p.SetRangeCHN2(0, 900); break;
    case RangeCh3: p.SetRangeCHN3(-40, 40); break;
    case RangeCh4: p.SetRangeCHN4(-7, 7); break;
    case JustBelowZero: st.m_fYMin[3][1] = -0.01f; break; // "-0.0" is wider than "1.0"
    case RealRange: p.SetXRealRange(0, 600); break;
    case XUnits: p.SetXUnits("s"); break;
    case Caption: p.SetCurrentChannel("pos", "spd", "amps", "trq"); break;
    case ShowFlag: p.SetDisplayCHN3(0); break;
    case ChannelType: p.SetSelectChannelType(1, 1, 1, 0); break;
    case ChannelColor: st.m_crChannel[2] = qRgb(200, 100, 50); break;
    case PlotBack: st.m_crPlotBack = qRgb(0, 0, 90); break;
    case GridColor: st.m_crGrid = qRgb(90, 90, 0); break;
    case FrameColor: st.m_crFrame = qRgb(0, 90, 130); break;
    case Ch2Width: st.m_nLastCh2LabelWidth = 3; break;
    case Ch2WidthDrawn: st.m_nLastCh2LabelWidth = 3; break; // channel 2's own labels decide
    case LabelFont: d.fontLabel.setPixelSize(12); break;
    case CaptionFont: d.fontCaption.setPixelSize(17); break;
    case AfterShowText:
        if (history)
            showText();
        break;
    case StepBack:
    case StepBackAfterShowText:
        if (history) {
            toLevel1(st);
            p.RefreshDisplay();
            if (change == StepBackAfterShowText)
                showText();
            st.m_nZoom = 0;
            p.RefreshDisplay();
            if (change == StepBackAfterShowText) {
                st.m_nZoom = 1; // the layer with the text is no longer level 1
                p.RefreshDisplay();
                st.m_nZoom = 0;
            }
        }
        break;
    case StepBackMovedScreen:
        // The overview drawn while the display sat elsewhere must not come
        // back as it was: its part outside the rectangle is stale.
        if (history) {
            p.ShowScreanRect(40, 30, 860, 390);
            p.RefreshDisplay();
            p.ShowScreanRect(0, 0, 820, 360);
        }
        toLevel1(st);
        p.RefreshDisplay();
        p.ShowScreanRect(40, 30, 860, 390);
        st.m_nZoom = 0;
        break;
    }
}

} // namespace

class TestPlotixGridLayer : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        rec.reset();
    }

    void gridLayerFollowsItsInputs_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("differs"); // from the layer before the change
        QTest::newRow("nothing") << int(NoChange) << false;
        QTest::newRow("smaller display") << int(ScreenSmaller) << true;
        QTest::newRow("display moved") << int(ScreenMoved) << true;
        QTest::newRow("zoom level") << int(ZoomLevel) << true;
        QTest::newRow("channel 1 range") << int(RangeCh1) << true;
        QTest::newRow("channel 2 range") << int(RangeCh2) << true;
        QTest::newRow("channel 3 range") << int(RangeCh3) << true;
        QTest::newRow("channel 4 range") << int(RangeCh4) << true;
        QTest::newRow("just below zero") << int(JustBelowZero) << true;
        QTest::newRow("real range") << int(RealRange) << true;
        QTest::newRow("time units") << int(XUnits) << true;
        QTest::newRow("caption") << int(Caption) << true;
        QTest::newRow("show flag") << int(ShowFlag) << true;
        QTest::newRow("channel type") << int(ChannelType) << true;
        QTest::newRow("channel colour") << int(ChannelColor) << true;
        QTest::newRow("plot background") << int(PlotBack) << true;
        QTest::newRow("grid colour") << int(GridColor) << true;
        QTest::newRow("frame colour") << int(FrameColor) << true;
        QTest::newRow("channel 2 width carried") << int(Ch2Width) << true;
        QTest::newRow("carried width, channel 2 drawn") << int(Ch2WidthDrawn) << false;
        QTest::newRow("label font") << int(LabelFont) << true;
        QTest::newRow("caption font") << int(CaptionFont) << true;
        QTest::newRow("after the text message") << int(AfterShowText) << false;
        QTest::newRow("back to the last level") << int(StepBack) << false;
        QTest::newRow("back, text drawn on the way") << int(StepBackAfterShowText) << false;
        QTest::newRow("back, display moved on the way") << int(StepBackMovedScreen) << true;
    }
    void gridLayerFollowsItsInputs()
    {
        // A refresh may keep the grid layer when nothing it shows changed;
        // after any change it must hold what a new plot draws for that state.
        QFETCH(int, change);
        QFETCH(bool, differs);
        Plotix::setStringTable([](unsigned) { return QStringLiteral("SERVO READY"); });
        Plotix a;
        a.resize(820, 360);
        gridBase(a);
        gridPrepare(a, change);
        a.RefreshDisplay();
        a.RefreshDisplay(); // channel 3's column settles on channel 2's labels
        const QImage before = PlotixProbe::d(a).grid.copy();
        gridChange(a, change, true);
        const int lastWidth = PlotixProbe::st(a).m_nLastCh2LabelWidth;
        a.RefreshDisplay();

        Plotix b;
        b.resize(820, 360);
        gridBase(b);
        gridPrepare(b, change);
        gridChange(b, change, false);
        PlotixProbe::st(b).m_nLastCh2LabelWidth = lastWidth;
        b.RefreshDisplay();
        Plotix::setStringTable({});

        const QImage &ga = PlotixProbe::d(a).grid, &gb = PlotixProbe::d(b).grid;
        QCOMPARE(ga.size(), gb.size());
        for (int y = 0; y < ga.height(); ++y)
            for (int x = 0; x < ga.width(); ++x)
                if (ga.pixel(x, y) != gb.pixel(x, y))
                    QFAIL(qPrintable(QString("grid pixel %1,%2 differs").arg(x).arg(y)));
        QCOMPARE(ga != before, differs);
        QCOMPARE(texts(PlotixProbe::d(a).layout.timeLabels), texts(PlotixProbe::d(b).layout.timeLabels));
        QCOMPARE(PlotixProbe::st(a).m_rcPlot, PlotixProbe::st(b).m_rcPlot);
        QCOMPARE(PlotixProbe::st(a).m_nLastCh2LabelWidth, PlotixProbe::st(b).m_nLastCh2LabelWidth);
        // On screen: as far as the composed frame reaches (beyond a smaller
        // display rectangle the window keeps whatever it had).
        const QImage sa = a.grab().toImage(), sb = b.grab().toImage();
        QCOMPARE(sa.size(), sb.size());
        const QSize shown = PlotixProbe::d(a).compose.size().boundedTo(sa.size());
        QCOMPARE(PlotixProbe::d(b).compose.size(), PlotixProbe::d(a).compose.size());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (sa.pixel(x, y) != sb.pixel(x, y))
                    QFAIL(qPrintable(QString("shown pixel %1,%2 differs: %3 %4").arg(x).arg(y).arg(sa.pixel(x, y), 0, 16).arg(sb.pixel(x, y), 0, 16)));
    }
};

QTEST_MAIN(TestPlotixGridLayer)
#include "tst_plot_gridlayer.moc"
