// The channel selector both plotting windows use: every box and list where
// the window's template puts it (to the pixel, at any font), the sorted
// signal names, the selection and colours it reports, and the box clicks it
// passes on with their channel.
#include "ui/CColorComboBox.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "wave/CChannelSelector.h"
#include "wave/ChannelSignals.h"

#include <QCheckBox>
#include <cmath>
#include <QSignalSpy>
#include <QtTest>

using Places = std::array<CChannelSelector::Place, 4>;
Q_DECLARE_METATYPE(Places)

namespace {
// The wave monitor's and the trial run's templates (the trial run's row is
// 54 units lower than its template, under the figures' table).
const Places kWaveMonitor = {{{QRect(5, 311, 28, 10), QRect(35, 311, 80, 14)},
                              {QRect(129, 311, 28, 10), QRect(157, 310, 80, 14)},
                              {QRect(253, 311, 28, 10), QRect(283, 310, 80, 14)},
                              {QRect(377, 311, 28, 10), QRect(407, 310, 80, 14)}}};
const Places kTrialRun = {{{QRect(5, 305, 28, 10), QRect(35, 303, 80, 14)},
                           {QRect(129, 305, 28, 10), QRect(159, 303, 80, 14)},
                           {QRect(253, 305, 28, 10), QRect(283, 303, 80, 14)},
                           {QRect(377, 305, 28, 10), QRect(407, 303, 80, 14)}}};
} // namespace

class TestChannelSelector : public QObject {
    Q_OBJECT
private slots:
    void placedAsTheTemplate_data()
    {
        QTest::addColumn<Places>("places");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("wave monitor") << kWaveMonitor << 0;
        QTest::newRow("trial run") << kTrialRun << 0;
        // Odd scales, where a unit is no whole number of pixels.
        QTest::newRow("wave monitor, larger font") << kWaveMonitor << 13;
        QTest::newRow("trial run, larger font") << kTrialRun << 11;
    }
    void placedAsTheTemplate()
    {
        QFETCH(Places, places);
        QFETCH(int, pointSize);
        QWidget window;
        QFont f = dlgunits::templateFont();
        if (pointSize > 0)
            f.setPointSize(pointSize);
        window.setFont(f);
        CChannelSelector selector(&window, places);
        for (int ch = 0; ch < 4; ++ch) {
            const auto &p = places[std::size_t(ch)];
            QCheckBox *box = window.findChild<QCheckBox *>(idName(1020 + 2 * ch));
            auto *list = window.findChild<CColorComboBox *>(idName(1019 + 2 * ch));
            QVERIFY(box && list);
            QCOMPARE(box, selector.box(ch));
            QCOMPARE(list, selector.list(ch));
            QCOMPARE(QRect(box->mapTo(&window, QPoint()), box->size()), dlgunits::toPixels(f, p.box));
            QCOMPARE(QRect(list->mapTo(&window, QPoint()), list->size()), dlgunits::toPixels(f, p.list));
            QCOMPARE(box->text(), QStringLiteral("CH%1").arg(ch + 1));
        }
        // It covers its boxes and lists and nothing beside them.
        QRect all;
        for (const auto &p : places)
            all |= dlgunits::toPixels(f, p.box) | dlgunits::toPixels(f, p.list);
        QCOMPARE(selector.geometry(), all);
    }

    void listsSelectionAndColours()
    {
        QWidget window;
        window.setFont(dlgunits::templateFont());
        CChannelSelector selector(&window, kWaveMonitor, 12);
        const QStringList names = channelsignals::sortedNames();
        for (int ch = 0; ch < 4; ++ch) {
            CColorComboBox *list = selector.list(ch);
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            QCOMPARE(items, names);
            QVERIFY(list->isEditable());
            QCOMPARE(list->insertPolicy(), QComboBox::NoInsert);
            QCOMPARE(list->maxVisibleItems(), 12);
        }
        selector.reset({1, 3, 0, 5});
        const std::array<int, 4> entries = {1, 3, 0, 5};
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(selector.selected(ch), entries[std::size_t(ch)]);
            QCOMPARE(selector.signalName(ch), names[entries[std::size_t(ch)]]);
            QVERIFY(selector.shown(ch));
        }
        // Nothing selected: no name, and typed text is not taken for one.
        selector.list(2)->setCurrentIndex(-1);
        selector.list(2)->setEditText(QStringLiteral("电机位置"));
        QCOMPARE(selector.selected(2), -1);
        QCOMPARE(selector.signalName(2), QString());

        selector.setColors({0x0000FF, 0x00FFFF, 0xFF8000, 0x0080FF});
        selector.setColor(3, 0x123456);
        const std::array<COLORREF, 4> back = {0x0000FF, 0x00FFFF, 0xFF8000, 0x123456};
        // Red, yellow, blue, dark blue: white, black, white, white.
        const std::array<COLORREF, 4> text = {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF};
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(selector.list(ch)->textBackColor(), back[std::size_t(ch)]);
            QCOMPARE(selector.list(ch)->textColor(), text[std::size_t(ch)]);
        }
    }

    // A signal's name reads on its channel's colour: black or white text, its
    // brightness at least 125 from the colour's (the rule of thumb for text
    // on a coloured ground), whatever colour the user picks.
    void namesReadOnTheirColour_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::newRow("the wave monitor's red") << 255 << 0 << 0;
        QTest::newRow("the trial window's red") << 196 << 8 << 21;
        QTest::newRow("yellow") << 255 << 255 << 0;
        QTest::newRow("light blue") << 0 << 128 << 255;
        QTest::newRow("orange") << 255 << 128 << 0;
        QTest::newRow("dark green preset") << 0 << 64 << 0;
        QTest::newRow("green picked in a test") << 0 << 200 << 40;
        QTest::newRow("violet preset") << 128 << 0 << 255;
        QTest::newRow("mid grey") << 128 << 128 << 128;
        QTest::newRow("white") << 255 << 255 << 255;
        QTest::newRow("black") << 0 << 0 << 0;
    }
    void namesReadOnTheirColour()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QWidget window;
        window.setFont(dlgunits::templateFont());
        CChannelSelector selector(&window, kWaveMonitor);
        selector.setColors({0, 0, 0, 0});
        selector.setColor(1, colorref::rgb(r, g, b));
        auto brightness = [](COLORREF c) {
            return (299 * int(c & 0xFF) + 587 * int((c >> 8) & 0xFF) + 114 * int((c >> 16) & 0xFF)) / 1000.0;
        };
        const COLORREF text = selector.list(1)->textColor();
        QCOMPARE(selector.list(1)->textBackColor(), colorref::rgb(r, g, b));
        QVERIFY(text == 0 || text == 0xFFFFFF);
        QVERIFY2(std::abs(brightness(text) - brightness(colorref::rgb(r, g, b))) >= 125,
                 qPrintable(QString::number(text, 16)));
    }

    // A click on a box is passed on with its channel, the box's state read
    // as it now is.
    void boxClickTellsItsChannel()
    {
        QWidget window;
        window.setFont(dlgunits::templateFont());
        CChannelSelector selector(&window, kTrialRun);
        selector.reset({1, 3, 4, 5});
        window.show();
        QSignalSpy clicked(&selector, &CChannelSelector::showClicked);
        for (int ch : {2, 0, 3, 1}) {
            QTest::mouseClick(selector.box(ch), Qt::LeftButton, {}, QPoint(5, selector.box(ch)->height() / 2));
            QCOMPARE(clicked.size(), 1);
            QCOMPARE(clicked.takeFirst().at(0).toInt(), ch);
            QVERIFY(!selector.shown(ch));
        }
        // Set by the program: no click, nothing passed on.
        selector.box(1)->setChecked(true);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(selector.shown(1));
    }
};

QTEST_MAIN(TestChannelSelector)
#include "tst_wave_channelselector.moc"
