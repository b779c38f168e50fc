// Export from the real widget: the picture as PNG at the display size or a
// chosen one, from the interface and from the context menu through the file
// and picture size dialog seam, and the shown time range handed out for a
// wave file.

#include "PlotixTestSupport.h"
#include "plot/PlotixSizeDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// A ready widget for each test: a sine on channel 1 and a ramp from -50 to 49.9 on channel 2, 1000
// records each. sink comes before p because p is constructed with its address.
struct Fixture {
    MessageSink sink;
    Plotix *p;
    Fixture() : p(new Plotix(&sink))
    {
        setUpTwoChannels(*p);
        for (int i = 0; i < 1000; ++i) {
            p->AddValueToArraryCHN1(i, float(80 * std::sin(i * 0.05)));
            p->AddValueToArraryCHN2(i, 0.1f * float(i) - 50);
        }
        p->RefreshDisplay();
        sink.show();
    }
    PlotixState &st() { return PlotixProbe::st(*p); }
    // The frame the window shows now, as painted.
    QImage onScreen() { return p->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QMenu *openMenu()
    {
        const QPoint pos(300, 100);
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, p->mapToGlobal(pos));
        QCoreApplication::sendEvent(p, &e);
        return p->findChild<QMenu *>();
    }
    // Compares the whole text, the three dots included, and gives nullptr if no entry matches.
    // Looking entries up by text keeps these tests independent of their order in the menu.
    QAction *entry(QMenu *m, const QString &text)
    {
        for (QAction *a : m->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

// Names the format, so a file that merely ends in .png doesn't pass. A failed load gives an empty
// image, which no expected size or frame equals. The conversion matches the format of onScreen(),
// as images are compared as a whole.
QImage readPng(const QString &path)
{
    QImage img;
    if (!img.load(path, "PNG"))
        return {};
    return img.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Menu tests queue the answers for the file and size dialogs in rec before they trigger an entry,
// then read back what was asked. The tests share one temporary folder, which QTemporaryDir removes
// at the end.
class TestPlotixExport : public QObject {
    Q_OBJECT
    DialogRecorder rec;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        rec.install();
    }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "an unexpected message box");
        // An answer still queued means that the dialog it was meant for never opened. Left there,
        // it would answer a dialog of a later test.
        QVERIFY2(rec.saveAnswers.empty(), "a file dialog that never came");
        QVERIFY2(rec.sizeAnswers.empty(), "a picture size dialog that never came");
        rec.reset();
    }

    void pictureAsOnScreen()
    {
        Fixture f;
        // Cursors are shown so that the comparison with the screen also covers their lines and the
        // figures.
        f.p->SetCursorPosition(0, 300);
        f.p->SetCursorPosition(1, 600);
        const QString path = dir.filePath(QStringLiteral("plot.png"));
        QVERIFY(f.p->SavePicture(path));
        const QImage png = readPng(path);
        QCOMPARE(png.size(), QSize(820, 360));
        QCOMPARE(png, f.onScreen()); // cursors and figures included
        QCOMPARE(png, f.p->GetPicture().convertToFormat(QImage::Format_RGB32));
    }

    void pictureAtChosenSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("half") << QSize(410, 180);
        QTest::newRow("double") << QSize(1640, 720);
        // Neither side keeps its proportion, so the picture must be stretched to fill the size,
        // without borders.
        QTest::newRow("other aspect") << QSize(600, 600);
    }
    void pictureAtChosenSize()
    {
        QFETCH(QSize, size);
        Fixture f;
        const QString path = dir.filePath(QStringLiteral("sized.png"));
        QVERIFY(f.p->SavePicture(path, size));
        const QImage png = readPng(path);
        QCOMPARE(png.size(), size);
        // The expected picture is the displayed frame scaled smoothly, so an export that drew the
        // plot anew at the chosen size would not match.
        const QImage want =
            f.onScreen().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(png, want);
    }

    void pictureFromTheMenu()
    {
        Fixture f;
        const QString path = dir.filePath(QStringLiteral("menu.png"));
        // Queued first, because the dialogs are answered while the entry is being triggered.
        rec.saveAnswers.push_back(path);
        rec.sizeAnswers.push_back(QSize(820, 360)); // the preset taken as it is
        QMenu *menu = f.openMenu();
        QVERIFY(menu);
        QAction *a = f.entry(menu, QStringLiteral("导出图片..."));
        QVERIFY(a);
        a->trigger();
        menu->close();
        QCOMPARE(rec.saveTitles, std::vector<QString>{QStringLiteral("导出图片")});
        QCOMPARE(rec.sizePresets, std::vector<QSize>{QSize(820, 360)}); // the display size
        QCOMPARE(readPng(path), f.onScreen());
        QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
        // Cancelled: nothing written, nothing said, no size asked.
        QFile::remove(path);
        menu = f.openMenu();
        // No answer is queued this time, which the recorder treats as a cancelled file dialog. The
        // list of size presets still holds only the entry from the first export.
        f.entry(menu, QStringLiteral("导出图片..."))->trigger();
        menu->close();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(rec.sizePresets.size(), std::size_t(1));
    }

    void pictureFromTheMenuAtChosenSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("half") << QSize(410, 180);
        QTest::newRow("other aspect") << QSize(300, 500);
        QTest::newRow("smallest") << QSize(PlotixSizeDialog::kMinSide, PlotixSizeDialog::kMinSide);
        QTest::newRow("larger") << QSize(2460, 1080);
    }
    void pictureFromTheMenuAtChosenSize()
    {
        QFETCH(QSize, size);
        Fixture f;
        f.p->SetCursorPosition(0, 250);
        f.p->SetCursorPosition(1, 700);
        const QString path = dir.filePath(QStringLiteral("menu-sized.png"));
        // Each row writes to the same path, so a picture left by the row before could otherwise be
        // read in place of a new one.
        QFile::remove(path);
        rec.saveAnswers.push_back(path);
        rec.sizeAnswers.push_back(size);
        QMenu *menu = f.openMenu();
        QVERIFY(menu);
        f.entry(menu, QStringLiteral("导出图片..."))->trigger();
        menu->close();
        QCOMPARE(rec.sizePresets, std::vector<QSize>{QSize(820, 360)});
        const QImage png = readPng(path);
        QCOMPARE(png.size(), size);
        QCOMPARE(png, f.p->GetPicture(size).convertToFormat(QImage::Format_RGB32));
    }

    void cancelAtTheSizeStep()
    {
        Fixture f;
        // An older picture at the chosen path stays as it was.
        const QString path = dir.filePath(QStringLiteral("kept.png"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older picture");
        }
        rec.saveAnswers.push_back(path);
        // An empty optional stands for cancelling the size dialog, after the file has already been
        // chosen.
        rec.sizeAnswers.push_back(std::nullopt);
        QMenu *menu = f.openMenu();
        f.entry(menu, QStringLiteral("导出图片..."))->trigger();
        menu->close();
        QCOMPARE(rec.saveTitles.size(), std::size_t(1));
        QCOMPARE(rec.sizePresets.size(), std::size_t(1));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The chosen file must not be opened for writing before the size is confirmed, or its old
        // content would be lost here.
        QCOMPARE(old.readAll(), QByteArray("older picture"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("kept*")}, QDir::Files),
                 QStringList{QStringLiteral("kept.png")}); // no temporary file left either
    }

    void unwritablePictureIsReported()
    {
        Fixture f;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x.png"));
        // Called directly, a failed save only returns false. The single box counted below comes
        // from the menu, which does report it.
        QVERIFY(!f.p->SavePicture(path));
        rec.saveAnswers.push_back(path);
        // The size is asked for before anything is written, so this answer is used up although the
        // folder doesn't exist.
        rec.sizeAnswers.push_back(QSize(820, 360));
        QMenu *menu = f.openMenu();
        f.entry(menu, QStringLiteral("导出图片..."))->trigger();
        menu->close();
        QCOMPARE(rec.boxes.size(), std::size_t(1));
        QVERIFY(rec.boxes[0].text.contains(path));
        QCOMPARE(rec.boxes[0].icon, QMessageBox::Warning);
        // The box was expected, so it is removed here; cleanup() fails on any that remains.
        rec.boxes.clear();
        QVERIFY(!QFile::exists(path));
    }

    // The first record is the window's start rounded up, the last its end rounded down, both kept
    // within 0..999. For 99.5 to 300.5 that is 100 to 300, so 201 records. With no record inside,
    // both results are 0, as for 10.2 to 10.8; a reversed window counts like its mirror.
    void shownRange_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("the overview") << 0.f << 1000.f << 0 << 1000;
        QTest::newRow("whole bounds included") << 100.f << 300.f << 100 << 201;
        QTest::newRow("fractional bounds") << 99.5f << 300.5f << 100 << 201;
        QTest::newRow("beyond the records") << -50.f << 5000.f << 0 << 1000;
        QTest::newRow("between two records") << 10.2f << 10.8f << 0 << 0;
        QTest::newRow("all after the records") << 1200.f << 1300.f << 0 << 0;
        QTest::newRow("reversed window") << 300.f << 100.f << 100 << 201;
    }
    void shownRange()
    {
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(int, first);
        QFETCH(int, count);
        Fixture f;
        f.p->SetXRange(start, end, 1);
        QCOMPARE(f.p->ShownFirstPoint(), first);
        QCOMPARE(f.p->ShownPointCount(), count);
    }

    void rangeEntryAsksTheOwner()
    {
        Fixture f;
        int asked = 0;
        // The widget only signals the wish to export. Counting the signals shows that one trigger
        // asks exactly once.
        QObject::connect(f.p, &Plotix::rangeExportRequested, f.p, [&asked] { ++asked; });
        QMenu *menu = f.openMenu();
        QAction *a = f.entry(menu, QStringLiteral("导出显示范围..."));
        QVERIFY(a);
        a->trigger();
        menu->close();
        QCOMPARE(asked, 1);
        QVERIFY(rec.saveTitles.empty()); // the owner asks for the file itself
        // The zoomed range after a drag: the records of the new window.
        const PlotRect r = f.st().m_rcPlot;
        QTest::mousePress(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(r.left + 80, r.top + 10));
        dragTo(f.p, QPoint(r.left + 240, r.bottom - 10));
        QTest::mouseRelease(f.p, Qt::LeftButton, Qt::NoModifier, QPoint(r.left + 240, r.bottom - 10));
        QCOMPARE(f.st().m_nZoom, 1);
        // The same rounding as in shownRange(), now on a window that came from a drag and seldom
        // has whole bounds.
        QCOMPARE(f.p->ShownFirstPoint(), int(std::ceil(f.st().m_fXMin[1])));
        QCOMPARE(f.p->ShownPointCount(), int(std::floor(f.st().m_fXMax[1])) - f.p->ShownFirstPoint() + 1);
        // Loose limits, since the exact count depends on how many pixels wide the plot is. They
        // rule out an empty range and one still near the full 1000.
        QVERIFY(f.p->ShownPointCount() > 50 && f.p->ShownPointCount() < 500);
        f.sink.take(WM_NCLBUTTONDOWN);
    }
};

QTEST_MAIN(TestPlotixExport)
#include "tst_plot_export.moc"
