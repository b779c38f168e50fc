// The reference run on the real widget: off by default, kept traces drawn
// faded under the live ones for the channels drawn now, cleared again, and
// reachable from the context menu.

#include "PlotixTestSupport.h"
#include "plot/PlotixTrace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

// 1000 points on 0..2000, channel 1 red on -100..100, channel 2 yellow on
// -100..100, both flat.
struct Fixture {
    MessageSink sink;
    Plotix *p;
    Fixture() : p(new Plotix(&sink))
    {
        setUpTwoChannels(*p);
        fill(50, 20);
        sink.show();
    }
    void fill(float v1, float v2)
    {
        for (int i = 0; i < 1000; ++i) {
            p->AddValueToArraryCHN1(i, v1);
            p->AddValueToArraryCHN2(i, v2);
        }
        p->RefreshDisplay();
    }
    PlotixState &st() { return PlotixProbe::st(*p); }
    const QImage &trace() { return PlotixProbe::d(*p).trace; }
    // Row where value v of channel ch is drawn.
    int row(int ch, float v)
    {
        return st().m_rcPlot.bottom - int((v - st().m_fYMin[ch][st().m_nZoom]) / st().m_fYPerPixel[ch]);
    }
    QRgb at(int ch, float v) { return trace().pixel((st().m_rcPlot.left + st().m_rcPlot.right) / 2, row(ch, v)) & 0xFFFFFF; }
};

constexpr QRgb kGround = 0x050000; // the trace ground
constexpr QRgb kRed = 0xFF0000, kYellow = 0xFFFF00;

} // namespace

class TestPlotixReference : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "an unexpected message box");
        rec.reset();
    }

    void fadedColour_data()
    {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("out");
        QTest::newRow("red") << qRgb(255, 0, 0) << qRgb(102, 0, 0);
        QTest::newRow("orange") << qRgb(255, 128, 0) << qRgb(102, 51, 0);
        QTest::newRow("black stays") << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    }
    void fadedColour()
    {
        QFETCH(QRgb, in);
        QFETCH(QRgb, out);
        QCOMPARE(referenceColor(in), out);
    }

    void keptUnderLiveAndCleared()
    {
        Fixture f;
        QVERIFY(!f.p->HasReference());
        const QImage before = f.trace();
        f.p->KeepAsReference();
        QVERIFY(f.p->HasReference());
        // Kept equal to the live run: the live traces cover the reference.
        QCOMPARE(f.at(0, 50), kRed);
        QCOMPARE(f.trace(), before);
        // The next run lies elsewhere: the old one shows faded.
        f.fill(-40, -10);
        QCOMPARE(f.at(0, 50), referenceColor(kRed) & 0xFFFFFF);
        QCOMPARE(f.at(1, 20), referenceColor(kYellow) & 0xFFFFFF);
        QCOMPARE(f.at(0, -40), kRed);
        QCOMPARE(f.at(1, -10), kYellow);
        // A hidden channel hides its reference too.
        f.p->SetDisplayCHN2(0);
        f.p->RefreshDisplay();
        QCOMPARE(f.at(1, 20), kGround);
        QCOMPARE(f.at(0, 50), referenceColor(kRed) & 0xFFFFFF);
        // A new keep replaces the old reference; channel 2 is not drawn now
        // and so keeps none.
        f.p->KeepAsReference();
        f.p->SetDisplayCHN2(1);
        f.fill(70, 30);
        QCOMPARE(f.at(0, 50), kGround);
        QCOMPARE(f.at(0, -40), referenceColor(kRed) & 0xFFFFFF);
        QCOMPARE(f.at(1, -10), kGround);
        f.p->ClearReference();
        QVERIFY(!f.p->HasReference());
        QCOMPARE(f.at(0, -40), kGround);
        f.fill(50, 20);
        QCOMPARE(f.trace(), before);
    }

    void followsZoom()
    {
        Fixture f;
        f.p->KeepAsReference();
        f.fill(-40, -10);
        f.p->SetRangeCHN1(-100, 100, 1);
        // Zoom into the upper half of channel 1: the reference stays on its value.
        const PlotRect r = f.st().m_rcPlot;
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(r.left + 20, r.top + 2));
        dragTo(f.p, QPoint(r.left + 300, (r.top + r.bottom) / 2));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(r.left + 300, (r.top + r.bottom) / 2));
        QCOMPARE(f.st().m_nZoom, 1);
        QCOMPARE(f.trace().pixel(r.left + 100, f.row(0, 50)) & 0xFFFFFF, referenceColor(kRed) & 0xFFFFFF);
        f.sink.take(WM_NCLBUTTONDOWN);
    }

    void scalesFittedToTheReference()
    {
        // A new run on fresh ±5 scales grows them to its own samples only;
        // FitReference grows them on to hold the kept run as well, by the
        // same rule, and leaves a scale the reference fits in alone.
        Fixture f;
        f.fill(230, -3);
        f.p->KeepAsReference();
        f.p->SetRangeCHN1(-5, 5, 1);
        f.p->SetRangeCHN2(-5, 5);
        f.fill(38, 4);
        QCOMPARE(f.st().m_fYMax[0][0], 50.0f); // 38 × 1.2 = 45.6 → ±50
        f.p->FitReference();
        QCOMPARE(f.st().m_fYMax[0][0], 300.0f); // 230 × 1.2 = 276 → ±300
        QCOMPARE(f.st().m_fYMin[0][0], -300.0f);
        QCOMPARE(f.st().m_fYMax[1][0], 5.0f); // ±5 holds 4 and the kept -3 alike
        // Nothing kept: nothing changes.
        f.p->ClearReference();
        f.p->SetRangeCHN1(-50, 50, 1);
        f.p->FitReference();
        QCOMPARE(f.st().m_fYMax[0][0], 50.0f);
    }

    void menuEntries()
    {
        Fixture f;
        const QPoint pos(200, 100);
        auto openMenu = [&] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, pos, f.p->mapToGlobal(pos));
            QCoreApplication::sendEvent(f.p, &e);
            return f.p->findChild<QMenu *>();
        };
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QList<QAction *> acts = menu->actions();
        QVERIFY(acts.size() >= 10);
        QVERIFY(acts[7]->isSeparator());
        QCOMPARE(acts[8]->text(), QStringLiteral("保留为参考"));
        QCOMPARE(acts[9]->text(), QStringLiteral("清除参考"));
        QVERIFY(!acts[9]->isEnabled()); // nothing to clear yet
        acts[8]->trigger();
        menu->close();
        QVERIFY(f.p->HasReference());
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
        menu = openMenu();
        acts = menu->actions();
        QVERIFY(acts[9]->isEnabled());
        acts[9]->trigger();
        menu->close();
        QVERIFY(!f.p->HasReference());
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
    }
};

QTEST_MAIN(TestPlotixReference)
#include "tst_plot_reference.moc"
