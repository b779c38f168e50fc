// The plot's data model through its exported operations: ranges, auto-range,
// storage, head insertion and copying.

#include "PlotixTestSupport.h"

#include <QTest>
#include <array>

namespace {

// Exercises the plot's data model by calling the exported Plotix operations and then reading the
// internal state through PlotixProbe. Most tests pick channel types first, then call
// CreateDrawBuffer, which allocates storage for the channels whose type is non-zero, and only then
// add samples. Channels are numbered from 1 in the calls but from 0 in the state arrays, hence the
// recurring ch - 1. Range arrays carry a second index, the zoom level, and several tests set
// m_nZoom directly instead of zooming with the mouse. addTo and setRange turn a channel number
// from a data row into the matching per-channel call.
void addTo(Plotix &p, int ch, int i, float v)
{
    switch (ch) {
    case 1: p.AddValueToArraryCHN1(i, v); break;
    case 2: p.AddValueToArraryCHN2(i, v); break;
    case 3: p.AddValueToArraryCHN3(i, v); break;
    default: p.AddValueToArraryCHN4(i, v); break;
    }
}

// Any number other than 1 to 3 falls through to channel 4, as in addTo. Channel 1's setter is the
// one that takes a third argument.
void setRange(Plotix &p, int ch, float min, float max)
{
    switch (ch) {
    case 1: p.SetRangeCHN1(min, max, 1); break;
    case 2: p.SetRangeCHN2(min, max); break;
    case 3: p.SetRangeCHN3(min, max); break;
    default: p.SetRangeCHN4(min, max); break;
    }
}

} // namespace

// Qt Test runs the private slots on one object, so rec is shared by all tests. A slot named like
// another plus _data supplies its rows, and each test builds its own Plotix so no range or storage
// carries over.
class TestPlotixModel : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        // Runs after every test function and data row, so a test that expects a box has to empty
        // rec.boxes itself before returning.
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        rec.reset();
    }

    // The rows pin the growth rule: drop the fraction, take the magnitude, multiply by 1.2, and if
    // that exceeds the current maximum move up to the next step. Steps are tens below 100 and
    // hundreds above it: 40 gives 48 and so 50, while 84 gives 100.8 and so 200.
    void autoRange_data()
    {
        QTest::addColumn<int>("ch");
        QTest::addColumn<float>("sample");
        QTest::addColumn<float>("half");
        // The channel starts at -5..5; the range grows to -half..half.
        QTest::newRow("9") << 1 << 9.0f << 20.0f;
        QTest::newRow("40") << 2 << 40.0f << 50.0f;
        // 50 × 1.2 is exactly 60, and a result that lands on a step moves on to the next one, 70.
        QTest::newRow("50") << 3 << 50.0f << 70.0f;
        QTest::newRow("83") << 4 << 83.0f << 100.0f;
        QTest::newRow("84") << 1 << 84.0f << 200.0f;
        // Here 250 × 1.2 lands on 300 yet stays there instead of moving to 400, because 0.01 in
        // single precision is slightly below 0.01 and the quotient falls just short of 3.
        QTest::newRow("250 (single-precision 0.01)") << 2 << 250.0f << 300.0f;
        QTest::newRow("251") << 3 << 251.0f << 400.0f;
        QTest::newRow("1000") << 4 << 1000.0f << 1200.0f;
        QTest::newRow("-37.9 counts as 37") << 1 << -37.9f << 50.0f;
        QTest::newRow("4.9 stays within 5") << 2 << 4.9f << 5.0f;
        QTest::newRow("4.17: 1.2*4 = 4.8 < 5") << 3 << 4.17f << 5.0f;
    }
    void autoRange()
    {
        QFETCH(int, ch);
        QFETCH(float, sample);
        QFETCH(float, half);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.CreateDrawBuffer(10);
        setRange(p, ch, -5, 5);
        // The sample goes in at index 3 with no earlier ones written, so neither the range nor the
        // storage depends on filling from the start.
        addTo(p, ch, 3, sample);
        const PlotixState &st = PlotixProbe::st(p);
        QCOMPARE(st.m_fYMin[ch - 1][0], -half);
        QCOMPARE(st.m_fYMax[ch - 1][0], half);
        QCOMPARE(st.m_pPoints[ch - 1][3].y, sample);
        // A smaller sample afterwards never narrows the range again.
        addTo(p, ch, 4, 1.0f);
        QCOMPARE(st.m_fYMax[ch - 1][0], half);
    }

    void autoRangeRunsWithoutStorage()
    {
        Plotix p;
        p.SetRangeCHN3(-5, 5);
        // 40 first takes the range to ±50. 83 then gives 99.6, which takes it to ±100.
        p.AddValueToArraryCHN3(0, 40); // no storage: range only
        p.AddRealtimeValueToCHN3(83);
        QCOMPARE(PlotixProbe::st(p).m_fYMax[2][0], 100.0f);
    }

    // The test for growth compares with the level-0 maximum, but the new range is written to the
    // level in use. Level 0 therefore keeps 50 even after level 3 has grown past it.
    void autoRangeWhileZoomedReplacesCurrentLevel()
    {
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        p.SetRangeCHN2(-50, 50);
        st.m_nZoom = 3;
        // A span of 9 would be widened at level 0. At level 3 it is stored as given.
        p.SetRangeCHN2(-2, 7);
        p.AddRealtimeValueToCHN2(10); // 12 < 50: the level-0 maximum holds
        QCOMPARE(st.m_fYMin[1][3], -2.0f);
        QCOMPARE(st.m_fYMax[1][3], 7.0f);
        p.AddRealtimeValueToCHN2(60); // 72 > 50: level 3 gets -80..80
        QCOMPARE(st.m_fYMin[1][3], -80.0f);
        QCOMPARE(st.m_fYMax[1][3], 80.0f);
        QCOMPARE(st.m_fYMax[1][0], 50.0f);
    }

    // At level 0 a span whose whole-number magnitude is under 10 gets 5 taken from its minimum and
    // 5 added to its maximum. 0..9.9 counts as 9 and becomes -5..14.9; the inverted 3..-3 counts
    // as 6 and becomes -2..2.
    void widening_data()
    {
        QTest::addColumn<int>("ch");
        QTest::addColumn<int>("level");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("storedMin");
        QTest::addColumn<float>("storedMax");
        QTest::newRow("-3..3 widened") << 2 << 0 << -3.0f << 3.0f << -8.0f << 8.0f;
        QTest::newRow("-5..5 is wide enough") << 2 << 0 << -5.0f << 5.0f << -5.0f << 5.0f;
        QTest::newRow("9.9 truncates to 9") << 1 << 0 << 0.0f << 9.9f << -5.0f << 14.9f;
        QTest::newRow("inverted 3..-3 widened") << 3 << 0 << 3.0f << -3.0f << -2.0f << 2.0f;
        QTest::newRow("inverted 10..-10 kept") << 4 << 0 << 10.0f << -10.0f << 10.0f << -10.0f;
        QTest::newRow("level 3 stores as given") << 2 << 3 << -3.0f << 3.0f << -3.0f << 3.0f;
        QTest::newRow("level 1, channel 1") << 1 << 1 << 1.0f << 1.0f << 1.0f << 1.0f;
    }
    void widening()
    {
        QFETCH(int, ch);
        QFETCH(int, level);
        QFETCH(float, min);
        QFETCH(float, max);
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        st.m_nZoom = level;
        setRange(p, ch, min, max);
        // QTEST compares with the named column of the current row, which is why storedMin and
        // storedMax are not fetched above.
        QTEST(st.m_fYMin[ch - 1][level], "storedMin");
        QTEST(st.m_fYMax[ch - 1][level], "storedMax");
        if (level != 0)
            QCOMPARE(st.m_fYMax[ch - 1][0], 0.0f); // other levels untouched
    }

    void pointScale()
    {
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        p.CreateDrawBuffer(1000);
        p.SetXRealRange(0, 2000);
        // 2000 units over 1000 points per screen give 2 units per point.
        QCOMPARE(st.m_fPointScale, 2.0f);
        st.m_nZoom = 2;
        // These 400 units would give 0.4 if the scale followed the zoomed range.
        p.SetXRealRange(300, 700);
        QCOMPARE(st.m_fRealStart[2], 300.0f);
        QCOMPARE(st.m_fRealEnd[2], 700.0f);
        QCOMPARE(st.m_fPointScale, 2.0f); // still from level 0
        QCOMPARE(st.m_fRealEnd[0], 2000.0f);
        // No points per screen: no scale rather than a division by zero.
        st.m_nZoom = 0;
        p.CreateDrawBuffer(0);
        p.SetXRealRange(0, 2000);
        QCOMPARE(st.m_fPointScale, 0.0f);
    }

    // Row 0 stands for the head-insertion call on channel 1; the other rows give the channel whose
    // realtime call is used.
    void headInsertion_data()
    {
        QTest::addColumn<int>("ch");
        QTest::newRow("realtime CHN1") << 1;
        QTest::newRow("head CHN1") << 0;
        QTest::newRow("realtime CHN3") << 3;
        QTest::newRow("realtime CHN4") << 4;
    }
    void headInsertion()
    {
        QFETCH(int, ch);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.CreateDrawBuffer(4);
        const int c = ch == 0 ? 1 : ch;
        for (int i = 0; i < 4; ++i)
            addTo(p, c, i, float(i + 1));
        // Spoils one index on purpose, so the x check below fails if the insertion moves only the
        // values.
        PlotixProbe::st(p).m_pPoints[c - 1][2].x = 77; // indices are rewritten
        switch (ch) {
        case 0: p.AddValueToArraryHeadCHN1(9); break;
        case 1: p.AddRealtimeValueToCHN1(9); break;
        case 3: p.AddRealtimeValueToCHN3(9); break;
        default: p.AddRealtimeValueToCHN4(9); break;
        }
        const tagMyPoint *pts = PlotixProbe::st(p).m_pPoints[c - 1].get();
        // With room for four points, 1 2 3 4 becomes 9 1 2 3: each value moves back one place and
        // the oldest, 4, drops out.
        const float expect[] = {9, 1, 2, 3};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(pts[i].x, i);
            QCOMPARE(pts[i].y, expect[i]);
        }
        // The other channels stay as they were.
        const int other = c == 1 ? 2 : 1;
        QCOMPARE(PlotixProbe::st(p).m_pPoints[other - 1][0].y, 0.0f);
    }

    // An index outside 0..points-1 must store nothing, yet the sample still counts towards the
    // range.
    void indexedAdds_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("stored");
        QTest::newRow("first") << 1000 << 0 << true;
        QTest::newRow("last") << 1000 << 999 << true;
        QTest::newRow("one past the end") << 1000 << 1000 << false;
        QTest::newRow("negative") << 1000 << -1 << false;
        QTest::newRow("no points per screen") << 0 << 0 << false;
    }
    void indexedAdds()
    {
        QFETCH(int, points);
        QFETCH(int, index);
        QFETCH(bool, stored);
        Plotix p;
        p.SetSelectChannelType(0, 0, 0x0201, 0);
        QCOMPARE(p.CreateDrawBuffer(static_cast<unsigned short>(points)), 1);
        const PlotixState &st = PlotixProbe::st(p);
        // Also holds in the row with 0 points: a selected channel gets a non-null pointer even
        // when it has no records.
        QVERIFY(st.m_pPoints[2] != nullptr);
        p.AddValueToArraryCHN3(index, 42.5f);
        p.AddValueToArraryCHN1(0, 42.5f); // channel 1 has no storage
        QVERIFY(st.m_pPoints[0] == nullptr);
        int found = 0;
        for (int i = 0; i < points; ++i) {
            QCOMPARE(st.m_pPoints[2][i].x, i);
            // 42.5 is exact in binary, so a plain == finds the stored sample reliably.
            if (st.m_pPoints[2][i].y == 42.5f) {
                QCOMPARE(i, index);
                ++found;
            }
        }
        // For a rejected index this proves that the value did not end up in some other record
        // either.
        QCOMPARE(found, stored ? 1 : 0);
        // The auto-range ran whether or not anything was stored.
        QCOMPARE(st.m_fYMax[2][0], 60.0f);
        // 42.5 counts as 42, and 42 × 1.2 = 50.4 moves up to 60, even on channel 1, which has no
        // storage.
        QCOMPARE(st.m_fYMax[0][0], 60.0f);
    }

    void createDrawBuffer()
    {
        Plotix p;
        p.SetSelectChannelType(0, 0, 0, 0);
        QCOMPARE(p.CreateDrawBuffer(1000), 1);
        QCOMPARE(p.GetPerScreanPoints(), 1000);
        for (const auto &s : PlotixProbe::st(p).m_pPoints)
            QVERIFY(s == nullptr);
        // Types take effect with the next CreateDrawBuffer; new storage holds
        // each record's index and a zero value.
        p.SetSelectChannelType(0, 0x0101, 0, 0x0202);
        // Selecting a type allocates nothing by itself, so the pointer stays null until the next
        // call.
        QVERIFY(PlotixProbe::st(p).m_pPoints[1] == nullptr);
        QCOMPARE(p.CreateDrawBuffer(300), 1);
        const PlotixState &st = PlotixProbe::st(p);
        QCOMPARE(p.GetPerScreanPoints(), 300);
        QVERIFY(!st.m_pPoints[0] && st.m_pPoints[1] && !st.m_pPoints[2] && st.m_pPoints[3]);
        for (int i = 0; i < 300; ++i) {
            QCOMPARE(st.m_pPoints[3][i].x, i);
            QCOMPARE(st.m_pPoints[3][i].y, 0.0f);
        }
    }

    void allocationFailure()
    {
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        // Static so the lambda can count without a capture, and reset on the next line because a
        // static keeps its value between runs.
        static int calls;
        calls = 0;
        // Fails the second allocation only. Channel 2 is not selected, so that is channel 3's.
        // Channel 4's would succeed if it were tried, so its null pointer below shows that the
        // work stops at the first failure.
        st.m_allocate = [](std::size_t n) -> tagMyPoint * {
            return ++calls == 2 ? nullptr : PlotixState::allocatePoints(n);
        };
        p.SetSelectChannelType(1, 0, 1, 1);
        QCOMPARE(p.CreateDrawBuffer(500), 0);
        QCOMPARE(rec.boxes.size(), std::size_t(1));
        QCOMPARE(rec.boxes[0].text, QStringLiteral("CreateDrawBuffer() ERROR"));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("ERROR"));
        QCOMPARE(rec.boxes[0].icon, QMessageBox::Warning);
        // Without this, cleanup() would report the expected box as an unexpected one.
        rec.boxes.clear();
        // The new point count is in force although the call returned 0.
        QCOMPARE(p.GetPerScreanPoints(), 500);
        QVERIFY(st.m_pPoints[0] != nullptr); // allocated before the failure
        QVERIFY(st.m_pPoints[2] == nullptr && st.m_pPoints[3] == nullptr);
        p.AddValueToArraryCHN1(499, 3); // the surviving storage still works
        QCOMPARE(st.m_pPoints[0][499].y, 3.0f);
        // Drawing has to cope with selected channels that have no storage.
        p.RefreshDisplay();
    }

    void clearAndInitial()
    {
        Plotix p;
        p.SetSelectChannelType(1, 2, 3, 4);
        p.CreateDrawBuffer(50);
        for (int i = 0; i < 50; ++i) {
            p.AddValueToArraryCHN1(i, 1.5f * i);
            p.AddValueToArraryCHN4(i, -2.0f);
        }
        p.Clear();
        const PlotixState &st = PlotixProbe::st(p);
        for (const auto &s : st.m_pPoints)
            for (int i = 0; i < 50; ++i) {
                // Clear zeroes the index as well, unlike fresh storage, where x equals the
                // position.
                QCOMPARE(s[i].x, 0);
                QCOMPARE(s[i].y, 0.0f);
            }
        // Puts one non-zero value back, so the check after initial() shows that it clears the data
        // itself.
        p.AddValueToArraryCHN2(7, 5);
        PlotixProbe::st(p).m_nZoom = 4;
        p.initial();
        QCOMPARE(st.m_nZoom, 0);
        QCOMPARE(st.m_pPoints[1][7].y, 0.0f);
        QVERIFY(!PlotixProbe::d(p).overlay.isNull());
    }

    void copyListPoints()
    {
        Plotix p;
        p.SetSelectChannelType(1, 1, 0, 1);
        p.CreateDrawBuffer(20);
        for (int i = 0; i < 20; ++i) {
            p.AddValueToArraryCHN1(i, float(i));
            p.AddValueToArraryCHN2(i, float(-i));
            p.AddValueToArraryCHN4(i, float(100 + i));
        }
        // Neither -7 is among the values copied below, so any record still holding it was not
        // written.
        const tagMyPoint untouched{-7, -7.0f};
        std::array<std::array<tagMyPoint, 20>, 4> dst;
        for (auto &d : dst)
            d.fill(untouched);
        // Channel 2 has no destination, channel 3 no storage.
        QCOMPARE(p.CopyListPoints(dst[0].data(), nullptr, dst[2].data(), dst[3].data(), 12), 12);
        // Only the first 12 of 20 records may change. The call returns 12 even though channels 2
        // and 3 are skipped.
        for (int i = 0; i < 20; ++i) {
            const bool copied = i < 12;
            QCOMPARE(dst[0][i].x, copied ? i : -7);
            QCOMPARE(dst[0][i].y, copied ? float(i) : -7.0f);
            QCOMPARE(dst[3][i].y, copied ? float(100 + i) : -7.0f);
            QCOMPARE(dst[1][i].y, -7.0f);
            QCOMPARE(dst[2][i].y, -7.0f);
        }
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestPlotixModel)
#include "tst_plot_model.moc"
