// Replays the inputs kept beside the plot's fuzz target (fuzz_plotix.corpus):
// seeds written for the hard cases (vast windows and real ranges,
// display rectangles at the ends of int, samples near the largest float,
// zooms on a span that is no whole number of tens) and every input that once
// broke a check or crashed. Each must run through every check of the fuzz
// target (PlotixCalls.h); in the sanitizer build they also run under ASan and
// UBSan, as in the fuzzer.

#include "PlotixCalls.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestPlotixCorpus : public QObject {
    Q_OBJECT

    static QFileInfoList inputs()
    {
        return QDir(QStringLiteral(PLOTIX_CORPUS)).entryInfoList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // A wrong folder would leave the table empty and pass unseen.
        QVERIFY2(!inputs().isEmpty(), PLOTIX_CORPUS " holds no inputs");
    }

    void replay_data()
    {
        QTest::addColumn<QString>("path");
        for (const QFileInfo &f : inputs())
            QTest::newRow(qPrintable(f.fileName())) << f.filePath();
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray bytes = file.readAll();
        const QString fault =
            playPlotixCalls(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TestPlotixCorpus)
#include "tst_plot_corpus.moc"
