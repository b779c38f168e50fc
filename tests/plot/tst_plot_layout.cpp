// Where the plot puts things: the plot area inside the display rectangle,
// the grid divisions, the time and scale labels, the scale columns of the four
// channels, and the grid of a display too small or with every channel off.

#include "PlotixTestSupport.h"

#include <QFontInfo>
#include <QList>
#include <array>
#include <QRectF>
#include <QTest>
#include <cmath>

namespace {

const QRgb kFrame = qRgb(0, 130, 0);

} // namespace

class TestPlotixLayout : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        rec.reset();
    }

    void plotHeight_data()
    {
        QTest::addColumn<int>("available"); // height left by the margins
        QTest::addColumn<int>("topShift");
        QTest::addColumn<int>("height");
        QTest::newRow("287") << 287 << 47 << 240;
        QTest::newRow("300") << 300 << 10 << 290;
        QTest::newRow("349") << 349 << 59 << 290;
        QTest::newRow("49 leaves nothing") << 49 << 59 << -10;
    }
    void plotHeight()
    {
        QFETCH(int, available);
        Plotix p;
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        QVERIFY(lay.marginBottom > 0);
        p.ShowScreanRect(10, 20, 830, 20 + unsigned(available + lay.marginBottom));
        p.RefreshDisplay();
        const PlotRect &r = PlotixProbe::st(p).m_rcPlot;
        QTEST(r.top - 20, "topShift");
        QTEST(r.height(), "height");
        QCOMPARE(r.bottom, 20 + available);
        QCOMPARE(r.left, 10 + lay.marginLeft);
        QCOMPARE(r.right, 830 - lay.marginRight);
    }

    void divisions_data()
    {
        QTest::addColumn<bool>("vertical"); // XDivisions, else YDivisions
        QTest::addColumn<float>("lo");
        QTest::addColumn<float>("hi");
        QTest::addColumn<int>("result");
        QTest::newRow("time 0..1000") << true << 0.0f << 1000.0f << 5;
        QTest::newRow("time 0..600") << true << 0.0f << 600.0f << 6;
        QTest::newRow("time 0..20") << true << 0.0f << 20.0f << 1;
        QTest::newRow("time 0..110, no divisor") << true << 0.0f << 110.0f << 2;
        QTest::newRow("time 0..70") << true << 0.0f << 70.0f << 7;
        QTest::newRow("ch1 -5..5") << false << -5.0f << 5.0f << 1;
        QTest::newRow("ch1 -100..100") << false << -100.0f << 100.0f << 5;
        QTest::newRow("ch1 -70..70, 7 becomes 2") << false << -70.0f << 70.0f << 2;
        QTest::newRow("ch1 -1200..1200") << false << -1200.0f << 1200.0f << 2;
        QTest::newRow("ch1 -60..60") << false << -60.0f << 60.0f << 6;
        QTest::newRow("ch1 -40..40") << false << -40.0f << 40.0f << 4;
        QTest::newRow("ch1 inverted 100..-100") << false << 100.0f << -100.0f << 5;
    }
    void divisions()
    {
        QFETCH(bool, vertical);
        QFETCH(float, lo);
        QFETCH(float, hi);
        QFETCH(int, result);
        QCOMPARE(vertical ? XDivisions(hi, lo) : YDivisions(hi, lo), result);
        // The grid of a refresh carries 10 * n - 1 minor lines that way.
        Plotix p;
        if (vertical)
            p.SetXRealRange(int(lo), int(hi));
        else
            p.SetRangeCHN1(lo, hi, 1);
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        int count = 0;
        for (const PlotixLine &l : lay.minorLines)
            count += (l.from.x() == l.to.x()) == vertical;
        QCOMPARE(count, 10 * result - 1);
    }

    void timeLabels()
    {
        Plotix p;
        p.SetXRealRange(0, 1000);
        p.SetXUnits(QStringLiteral("ms"));
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        const PlotRect &r = lay.plot;
        QCOMPARE(texts(lay.timeLabels), QStringList({"0", "100", "200", "300", "400", "500", "600",
                                                     "700", "800", "900", "1000"}));
        const QFontMetrics fm(PlotixProbe::d(p).fontLabel);
        const PlotixText &last = lay.timeLabels[10];
        QVERIFY(std::abs(last.pos.x() + fm.horizontalAdvance(last.text) / 2 - r.right) <= 1);
        for (int k = 0; k < 10; ++k) {
            // Five sevenths of each label lie left of its major vertical.
            const PlotixText &t = lay.timeLabels[k];
            const double at = r.left + k * r.width() / 10.0;
            QVERIFY(std::abs(t.pos.x() + 5.0 / 7 * fm.horizontalAdvance(t.text) - at) <= 1.5);
            QCOMPARE(t.pos.y(), r.bottom + fm.height() / 2);
        }
        QCOMPARE(lay.xUnits.text, QStringLiteral("ms"));
        QVERIFY(std::abs(lay.xUnits.pos.x() + fm.horizontalAdvance("ms") / 2.0 -
                         (r.left + r.right) / 2.0) <= 1.5);
        QVERIFY(lay.xUnits.pos.y() > last.pos.y());
    }

    void scaleLabels_data()
    {
        QTest::addColumn<int>("ch");
        QTest::addColumn<int>("level");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<QString>("labels");
        QTest::newRow("level 0") << 1 << 0 << -5.0f << 5.0f << "5 4 3 2 1 0 -1 -2 -3 -4 -5";
        QTest::newRow("level 1") << 1 << 1 << -2.0f << 1.0f
                                 << "1.0 0.7 0.4 0.1 -0.2 -0.5 -0.8 -1.1 -1.4 -1.7 -2.0";
        QTest::newRow("level 2")
            << 1 << 2 << -2.0f << 1.0f
            << "1.00 0.70 0.40 0.10 -0.20 -0.50 -0.80 -1.10 -1.40 -1.70 -2.00";
        QTest::newRow("level 9, channel 4")
            << 4 << 9 << -2.0f << 1.0f
            << "1.00 0.70 0.40 0.10 -0.20 -0.50 -0.80 -1.10 -1.40 -1.70 -2.00";
        QTest::newRow("level 1, channel 3") << 3 << 1 << 0.0f << 100.0f
                                            << "100.0 90.0 80.0 70.0 60.0 50.0 40.0 30.0 20.0 10.0 0.0";
    }
    void scaleLabels()
    {
        QFETCH(int, ch);
        QFETCH(int, level);
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(QString, labels);
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        st.m_nZoom = level;
        st.m_fYMin[ch - 1][level] = min;
        st.m_fYMax[ch - 1][level] = max;
        st.m_fRealEnd[level] = 1000;
        st.m_nChannelType[ch - 1] = 1;
        st.m_bDisplay[ch - 1] = 1;
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        QCOMPARE(texts(lay.scale[ch - 1]).join(' '), labels);
        // The time axis stays in whole numbers at every level.
        QCOMPARE(lay.timeLabels[10].text, QStringLiteral("1000"));
        // First label centred on the top edge, last on the bottom edge.
        const int th = QFontMetrics(PlotixProbe::d(p).fontLabel).height();
        QVERIFY(std::abs(lay.scale[ch - 1].front().pos.y() + th / 2 - lay.plot.top) <= 1);
        QVERIFY(std::abs(lay.scale[ch - 1].back().pos.y() + th / 2 - lay.plot.bottom) <= 1);
        for (int c = 0; c < kPlotChannels; ++c)
            QCOMPARE(lay.scaleDrawn[c], c == ch - 1);
    }

    // A caption never covers a label: the plot gives up rows, 50 at a time,
    // until its top labels start below the captions of channels 1 and 2.
    void captionsClearTheLabels_data()
    {
        QTest::addColumn<int>("available"); // height left by the margins
        QTest::addColumn<QString>("caption1");
        QTest::addColumn<QString>("caption2");
        QTest::addColumn<int>("topShift");
        QTest::addColumn<float>("scale23"); // channels 2 and 3: -scale23..scale23 (narrow labels: a narrow margin)
        QTest::addColumn<int>("realEnd");
        QTest::newRow("top moved 10: 50 more") << 300 << "电机位置" << "瞬时转速" << 60 << 1800.0f << 1000;
        QTest::newRow("top moved 47: enough") << 287 << "电机位置" << "瞬时转速" << 47 << 1800.0f << 1000;
        QTest::newRow("only channel 2 captioned") << 300 << "" << "瞬时转速" << 60 << 1800.0f << 1000;
        QTest::newRow("no caption at the top: the plot stays") << 300 << "" << "" << 10 << 1800.0f << 1000;
        QTest::newRow("a tall window: top moved 30, enough") << 520 << "A电流" << "rpm" << 30 << 1800.0f << 1000;
        QTest::newRow("narrow right margin, wide end label") << 300 << "电机位置" << "瞬时转速" << 60 << 5.0f
                                                             << 1024000;
    }
    void captionsClearTheLabels()
    {
        QFETCH(int, available);
        QFETCH(QString, caption1);
        QFETCH(QString, caption2);
        QFETCH(float, scale23);
        QFETCH(int, realEnd);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        for (int c = 1; c <= 4; ++c)
            (p.*std::array{&Plotix::SetDisplayCHN1, &Plotix::SetDisplayCHN2, &Plotix::SetDisplayCHN3,
                           &Plotix::SetDisplayCHN4}[std::size_t(c - 1)])(1);
        p.SetRangeCHN1(-360120, 360120, 1);
        p.SetRangeCHN2(-scale23, scale23);
        p.SetRangeCHN3(-scale23, scale23);
        p.SetXRealRange(0, realEnd);
        p.SetRangeCHN4(-7500, 7500);
        p.SetCurrentChannel(caption1, caption2, QStringLiteral("A电流"), QStringLiteral("跟随误差"));
        p.RefreshDisplay();
        const int bottomMargin = PlotixProbe::d(p).layout.marginBottom;
        p.ShowScreanRect(10, 0, 900, unsigned(available + bottomMargin));
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        QTEST(lay.plot.top, "topShift");
        QCOMPARE(lay.plot.height() % 50, 40); // 50 n - 10
        QCOMPARE(lay.plot.bottom, available);
        const QFontMetrics label(PlotixProbe::d(p).fontLabel), caption(PlotixProbe::d(p).fontCaption);
        auto box = [](const QFontMetrics &fm, const PlotixText &t) {
            return QRect(t.pos, QSize(fm.horizontalAdvance(t.text), fm.height()));
        };
        std::vector<PlotixText> labels = lay.timeLabels;
        for (int c = 0; c < 4; ++c)
            labels.insert(labels.end(), lay.scale[c].begin(), lay.scale[c].end());
        for (int c = 0; c < 4; ++c) {
            if (lay.caption[c].text.isEmpty())
                continue;
            const QRect cap = box(caption, lay.caption[c]);
            QVERIFY(PlotixProbe::st(p).m_rcScreen.toQRect().contains(cap)); // and inside the display
            for (const PlotixText &t : labels)
                QVERIFY2(!cap.intersects(box(label, t)),
                         qPrintable(QStringLiteral("caption %1 over label %2").arg(lay.caption[c].text, t.text)));
        }
    }

    // The plot's fonts ask for weight 200; the drawing gets the nearest the
    // installed faces have.
    void fontWeight()
    {
        Plotix p;
        const PlotixPrivate &d = PlotixProbe::d(p);
        for (const QFont &f : {d.fontLabel, d.fontCaption}) {
            QCOMPARE(f.weight(), 200);
            QCOMPARE(f.pixelSize(), 14);
            // What fontconfig matched: no heavier than the face's regular.
            QVERIFY(QFontInfo(f).weight() <= QFont::Normal);
        }
    }

    // After zooms into rectangles anywhere, the labels keep the rules of the
    // overview: eleven labels at the ten divisions of the zoomed range (time
    // up from the real start to the real end, channels down from the maximum
    // to the minimum), time in whole numbers, channels with one decimal at
    // level 1 and two from level 2, never an exponent; no caption covers a
    // label. The ranges are what the zoom made of the rectangle, unrounded.
    void tickLabelsAfterZooms_data()
    {
        QTest::addColumn<int>("realEnd");
        QTest::addColumn<float>("c1min");
        QTest::addColumn<float>("c1max");
        QTest::addColumn<float>("c2max"); // channel 2: -c2max..c2max
        // Rectangles as fractions of the plot (left, top, width, height), in turn.
        QTest::addColumn<QList<QRectF>>("zooms");
        // Channel 1's labels where the rows give a range worth reading; empty: not checked by text.
        QTest::addColumn<QStringList>("ch1Labels");
        const QRectF odd(0.13, 0.21, 0.77, 0.64), thin(0.31, 0.42, 0.38, 0.47), wide(0.02, 0.05, 0.97, 0.93);
        // On the 240 rows of this plot, 0.4..0.7 of -5..5 are the rows of -2..1.
        const QRectF rows21(0.1, 0.4, 0.5, 0.3);
        QTest::newRow("-5..5 zoomed to -2..1") << 1000 << -5.0f << 5.0f << 3.0f << QList<QRectF>{rows21}
            << QStringList{"1.0", "0.7", "0.4", "0.1", "-0.2", "-0.5", "-0.8", "-1.1", "-1.4", "-1.7", "-2.0"};
        QTest::newRow("positions and speeds, odd rectangle") << 100000 << -360120.0f << 360120.0f << 1800.0f
                                                             << QList<QRectF>{odd} << QStringList{};
        QTest::newRow("currents, three levels down") << 2000 << -5.0f << 5.0f << 3.0f
                                                     << QList<QRectF>{odd, odd, odd} << QStringList{};
        QTest::newRow("a thin rectangle") << 30000 << -1500.0f << 7500.0f << 1440.0f
                                          << QList<QRectF>{thin} << QStringList{};
        QTest::newRow("nearly the whole plot, twice") << 1000 << -1.0f << 1.0f << 0.4f
                                                      << QList<QRectF>{wide, wide} << QStringList{};
        QTest::newRow("five levels on a fine scale") << 5000 << -0.5f << 0.5f << 100.0f
                                                     << QList<QRectF>{odd, thin, odd, wide, odd} << QStringList{};
    }
    void tickLabelsAfterZooms()
    {
        QFETCH(int, realEnd);
        QFETCH(float, c1min);
        QFETCH(float, c1max);
        QFETCH(float, c2max);
        QFETCH(QList<QRectF>, zooms);
        QFETCH(QStringList, ch1Labels);
        MessageSink sink;
        auto *p = new Plotix(&sink);
        p->ShowScreanRect(QRect(0, 0, 820, 360));
        p->resize(820, 360);
        p->SetSelectChannelType(1, 1, 0, 0);
        p->CreateDrawBuffer(1000);
        p->SetXRange(0, 1000, 1);
        p->SetXRealRange(0, realEnd);
        p->SetRangeCHN1(c1min, c1max, 1);
        p->SetRangeCHN2(-c2max, c2max);
        p->SetDisplayCHN1(1);
        p->SetDisplayCHN2(1);
        p->SetCurrentChannel(QStringLiteral("电机位置"), QStringLiteral("瞬时转速"), QString(), QString());
        p->initial();
        p->RefreshDisplay();
        QCOMPARE(PlotixProbe::st(*p).m_rcPlot.height(), 240);
        for (const QRectF &z : zooms) {
            const PlotRect r = PlotixProbe::st(*p).m_rcPlot;
            auto at = [&](double fx, double fy) {
                return QPoint(r.left + int(fx * r.width()), r.top + int(fy * r.height()));
            };
            QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, at(z.left(), z.top()));
            dragTo(p, at(z.right(), z.bottom()));
            QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, at(z.right(), z.bottom()));
        }
        const PlotixState &st = PlotixProbe::st(*p);
        const int L = st.m_nZoom;
        QCOMPARE(L, int(zooms.size()));
        const PlotixLayout &lay = PlotixProbe::d(*p).layout;
        // The labels against the divisions of lo..hi (from `from` on), worked
        // out in double: a label may differ from them by the rounding of its
        // last digit and the single-precision steps the plot takes.
        auto atDivisions = [](const std::vector<PlotixText> &labels, int decimals, double from,
                              double to) -> QString {
            if (labels.size() != 11)
                return QStringLiteral("%1 labels").arg(labels.size());
            const double step = (to - from) / 10;
            const double slack = 0.5 * std::pow(10.0, -decimals) + 1e-5 * std::max(std::fabs(from), std::fabs(to));
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const QString &t = labels[i].text;
                const int dot = int(t.indexOf(u'.'));
                if (t.contains(u'e') || (dot < 0 ? 0 : int(t.size()) - dot - 1) != decimals)
                    return QStringLiteral("label %1 not in %2 decimals").arg(t).arg(decimals);
                const double want = from + double(i) * step;
                if (std::fabs(t.toDouble() - want) > slack)
                    return QStringLiteral("label %1 is %2, not %3").arg(i).arg(t).arg(want);
            }
            return {};
        };
        // The time span of every zoom is whole tens of real units.
        QCOMPARE(std::fmod(double(st.m_fRealEnd[L]) - st.m_fRealStart[L], 10.0), 0.0);
        QString bad = atDivisions(lay.timeLabels, 0, st.m_fRealStart[L], st.m_fRealEnd[L]);
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("time: ") + bad));
        for (int c = 0; c < 2; ++c) {
            bad = atDivisions(lay.scale[c], std::min(L, 2), st.m_fYMax[c][L], st.m_fYMin[c][L]);
            QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("channel %1: ").arg(c + 1) + bad));
        }
        if (!ch1Labels.isEmpty()) {
            QStringList shown;
            for (const PlotixText &t : lay.scale[0])
                shown << t.text;
            QCOMPARE(shown, ch1Labels);
        }
        const QFontMetrics label(PlotixProbe::d(*p).fontLabel), caption(PlotixProbe::d(*p).fontCaption);
        auto box = [](const QFontMetrics &fm, const PlotixText &t) {
            return QRect(t.pos, QSize(fm.horizontalAdvance(t.text), fm.height()));
        };
        for (int c = 0; c < 2; ++c) {
            const QRect cap = box(caption, lay.caption[c]);
            for (const std::vector<PlotixText> *labels : {&lay.timeLabels, &lay.scale[0], &lay.scale[1]})
                for (const PlotixText &t : *labels)
                    QVERIFY2(!cap.intersects(box(label, t)),
                             qPrintable(QStringLiteral("caption %1 over label %2").arg(lay.caption[c].text, t.text)));
        }
        QVERIFY(rec.boxes.empty());
    }

    void scaleColumns()
    {
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.SetCurrentChannel("pos", "spd", "cur", "trq");
        p.SetRangeCHN1(-100, 100, 1);
        p.SetRangeCHN2(-1200, 1200);
        p.SetRangeCHN3(-50, 50);
        p.SetRangeCHN4(-5, 5);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN3(1);
        p.SetDisplayCHN4(1);
        const QFontMetrics fm(PlotixProbe::d(p).fontLabel);
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        // Channel 2 never drawn: channel 3 sits as if its last label were empty.
        p.RefreshDisplay();
        const PlotRect r = lay.plot;
        QCOMPARE(lay.scale[2].front().pos.x(), r.right + 18);
        // Drawn: channel 3 moves out past channel 2's last label ("-1200").
        p.SetDisplayCHN2(1);
        p.RefreshDisplay();
        QCOMPARE(lay.plot, r); // the margins never depended on the show flags
        const int w2 = fm.horizontalAdvance("-1200");
        for (const PlotixText &t : lay.scale[0])
            QCOMPARE(t.pos.x() + fm.horizontalAdvance(t.text), r.left - 5);
        for (const PlotixText &t : lay.scale[1])
            QCOMPARE(t.pos.x(), r.right + 8);
        for (const PlotixText &t : lay.scale[2])
            QCOMPARE(t.pos.x(), r.right + w2 + 18);
        for (const PlotixText &t : lay.scale[3])
            QCOMPARE(t.pos.x(), 5);
        QCOMPARE(lay.caption[0].pos, QPoint(r.left - fm.horizontalAdvance("pos") / 2, 3));
        QCOMPARE(lay.caption[1].pos, QPoint(r.right, 3));
        QCOMPARE(lay.caption[2].pos, QPoint(820 - fm.horizontalAdvance("cur") - 5, r.bottom + 20));
        QCOMPARE(lay.caption[3].pos, QPoint(5, r.bottom + 20));
        QCOMPARE(lay.caption[2].color, qRgb(0, 128, 255));
        // Hidden again, channel 2 still lends its last width to channel 3.
        p.SetDisplayCHN2(0);
        p.RefreshDisplay();
        QCOMPARE(lay.scale[2].front().pos.x(), r.right + w2 + 18);
        // A type-0 channel shows no scale but keeps its margin: a wider
        // range text of channel 3 pushes the plot's right edge in.
        p.SetSelectChannelType(1, 1, 0, 1);
        p.SetRangeCHN3(-50000, 50000);
        p.RefreshDisplay();
        QVERIFY(!lay.scaleDrawn[2]);
        QCOMPARE(lay.plot.right, r.right - (fm.horizontalAdvance("-50000") - fm.horizontalAdvance("-50")));
    }

    void tooSmallDisplay_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("empty") << QRect(0, 0, 0, 0);
        QTest::newRow("40 x 30") << QRect(0, 0, 40, 30);
        QTest::newRow("wide but low") << QRect(0, 0, 820, 90);
        QTest::newRow("narrow") << QRect(0, 0, 60, 360);
    }
    void tooSmallDisplay()
    {
        QFETCH(QRect, rect);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN2(1);
        p.CreateDrawBuffer(100);
        for (int i = 0; i < 100; ++i)
            p.AddValueToArraryCHN1(i, float(i));
        p.SetXRange(0, 100, 1);
        p.RefreshDisplay(); // a normal refresh first, at 820 x 360
        const float xpp = PlotixProbe::st(p).m_fXPerPixel;
        QVERIFY(xpp > 0);
        PlotixProbe::d(p).trace.fill(Qt::black);
        p.ShowScreanRect(rect);
        p.RefreshDisplay();
        p.resize(rect.size().expandedTo(QSize(1, 1)));
        const QImage shot = p.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(PlotixProbe::st(p).m_rcPlot.isEmpty());
        QCOMPARE(PlotixProbe::st(p).m_fXPerPixel, xpp); // the last usable scales stay
        const QImage &trace = PlotixProbe::d(p).trace;
        for (int y = 0; y < trace.height(); ++y)
            for (int x = 0; x < trace.width(); ++x)
                QCOMPARE(trace.pixel(x, y), qRgb(0, 0, 0)); // no trace drawn
    }

    void allChannelsOff()
    {
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.CreateDrawBuffer(100);
        for (int i = 0; i < 100; ++i)
            p.AddValueToArraryCHN1(i, float(i));
        p.SetXRange(0, 100, 1);
        p.SetXRealRange(0, 1000);
        p.RefreshDisplay();
        PlotixPrivate &d = PlotixProbe::d(p);
        const PlotRect r = d.st.m_rcPlot;
        QVERIFY(!r.isEmpty());
        const int sx = r.width() / 10, sy = r.height() / 10;
        QCOMPARE(d.grid.pixel(0, 0), kFrame);
        QCOMPARE(d.grid.pixel(819, 359), kFrame);
        QCOMPARE(d.grid.pixel(r.right, r.bottom), kFrame);
        QCOMPARE(d.grid.pixel(r.left + sx, r.top + 5), kFrame);
        QCOMPARE(d.grid.pixel(r.left + 5, r.top + 3 * sy), kFrame);
        QCOMPARE(d.grid.pixel(r.left + sx + 2, r.top + 2 * sy + 3), qRgb(0, 0, 0));
        QCOMPARE(d.grid.pixel(r.left - 1, r.top + 5), qRgb(50, 50, 50));
        QCOMPARE(d.layout.timeLabels.size(), std::size_t(11));
        for (int c = 0; c < kPlotChannels; ++c)
            QVERIFY(!d.layout.scaleDrawn[c]);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                QCOMPARE(d.trace.pixel(x, y), qRgb(5, 0, 0));
        // Some green text below the plot: the time axis.
        int green = 0;
        for (int y = r.bottom + 2; y < 360; ++y)
            for (int x = 0; x < 820; ++x)
                green += qGreen(d.grid.pixel(x, y)) > 150 && qRed(d.grid.pixel(x, y)) < 60;
        QVERIFY(green > 20);
    }
};

QTEST_MAIN(TestPlotixLayout)
#include "tst_plot_layout.moc"
