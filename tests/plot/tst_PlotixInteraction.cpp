/*
 * Builds a QtTest program around a class without test slots.
 */
#include <QTest>
class TestPlotixInteraction : public QObject { Q_OBJECT };
QTEST_MAIN(TestPlotixInteraction)
#include "tst_PlotixInteraction.moc"
