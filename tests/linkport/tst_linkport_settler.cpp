// The line settler on its own, on a scripted line with a clock of its own:
// what each kind of answer to the marker does, how long the settling waits
// for it, and what the next call inherits. Times are those of the scripted
// clock (one time-out is 100 ms), so every case runs in no time and exactly.
#include "SettleChecks.h"

#include <QtTest>

using namespace linkport;
using namespace settlechecks;

namespace {

constexpr int kTimeoutMs = 100;

const Bytes kValueAnswer = framed({1, 4, 2, 0x12, 0x34});  // the normal 7-byte answer
const Bytes kExceptionAnswer = framed({1, 0x84, 1});       // illegal function
const Bytes kLateRead = framed({1, 3, 2, 0, 111});         // 7 bytes of function 3
const Bytes kLateBlock = framed({1, 3, 4, 0, 111, 0, 222});
const Bytes kGarbage = {0x55, 0xAA, 0x04, 0x02, 0x99, 0x13, 0x07};

Bytes joined(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes withBadCrc(Bytes b)
{
    b.back() ^= 0xFF;
    return b;
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestLineSettler : public QObject {
    Q_OBJECT

private slots:
    void answerKinds_data()
    {
        QTest::addColumn<int>("station");
        QTest::addColumn<bool>("answeredBefore"); // the drive answered a marker since the open
        QTest::addColumn<Answer>("pending");
        QTest::addColumn<Answer>("answer");        // to the first marker
        QTest::addColumn<QString>("outcomes");     // per call: S settled, T timed out
        QTest::addColumn<int>("markers");          // markers sent by these calls
        QTest::addColumn<int>("elapsedMs");        // scripted time the calls took
        QTest::addColumn<bool>("markerOut");       // afterwards

        const Answer none;
        QTest::newRow("normal 7-byte answer") << 1 << false << none
            << Answer{{5, kValueAnswer}} << "S" << 1 << 5 << false;
        QTest::newRow("exception answer") << 1 << false << none
            << Answer{{5, kExceptionAnswer}} << "S" << 1 << 5 << false;
        QTest::newRow("7-byte answer from another station") << 1 << false << none
            << Answer{{5, framed({9, 4, 2, 0, 0})}} << "S" << 1 << 5 << false;
        QTest::newRow("exception answer from another station") << 1 << false << none
            << Answer{{5, framed({9, 0x84, 2})}} << "S" << 1 << 5 << false;
        QTest::newRow("late replies before the answer") << 1 << false << none
            << Answer{{2, kLateRead}, {4, kLateBlock}, {8, kValueAnswer}} << "S" << 1 << 8 << false;
        QTest::newRow("answer behind garbage in one read") << 1 << false << none
            << Answer{{5, joined(kGarbage, kValueAnswer)}} << "S" << 1 << 5 << false;
        QTest::newRow("answer split across reads") << 1 << false << none
            << Answer{{5, Bytes(kValueAnswer.begin(), kValueAnswer.begin() + 3)},
                      {6, Bytes(kValueAnswer.begin() + 3, kValueAnswer.end())}}
            << "S" << 1 << 6 << false;
        QTest::newRow("garbled exception answer of the station") << 1 << false << none
            << Answer{{5, withBadCrc(kExceptionAnswer)}} << "S" << 1 << 5 << false;
        // Not answers: the line must fall silent for a time-out, and it did
        // not settle.
        QTest::newRow("garbled exception answer of another station") << 1 << false << none
            << Answer{{5, withBadCrc(framed({9, 0x84, 1}))}} << "T" << 1 << 105 << true;
        QTest::newRow("7-byte answer with a bad CRC") << 1 << false << none
            << Answer{{5, withBadCrc(kValueAnswer)}} << "T" << 1 << 105 << true;
        QTest::newRow("function 4 reply of two registers") << 1 << false << none
            << Answer{{5, framed({1, 4, 4, 0, 1, 0, 2})}} << "T" << 1 << 105 << true;
        QTest::newRow("a late read reply only") << 1 << false << none
            << Answer{{5, kLateRead}} << "T" << 1 << 105 << true;
        QTest::newRow("garbage only") << 1 << false << none
            << Answer{{5, kGarbage}} << "T" << 1 << 105 << true;
        // An answer already in before the marker went out is an older
        // marker's: dropped with the rest of the input.
        QTest::newRow("old answer in the input") << 1 << false
            << Answer{{0, kValueAnswer}} << Answer{} << "T" << 1 << 100 << true;
        // A line that never falls silent: the wait ends after two time-outs.
        QTest::newRow("noise through both time-outs, answer in the next call") << 1 << false << none
            << Answer{{10, kGarbage}, {60, kGarbage}, {110, kGarbage}, {160, kGarbage},
                      {230, kValueAnswer}}
            << "TS" << 1 << 230 << false;
        // The answer comes after the settling gave up: the next call waits
        // for it instead of sending another marker.
        QTest::newRow("answer after the time-out, taken by the next call") << 1 << false << none
            << Answer{{120, kValueAnswer}} << "TS" << 1 << 120 << false;
        // Silence: a drive that never answered a marker may not know function
        // 4; the third silent settling lets the call go ahead.
        QTest::newRow("silence, drive that never answered") << 1 << false << none << Answer{}
            << "TTS" << 1 << 300 << false;
        // One that did answer before keeps being waited for; after eight
        // time-outs its marker counts as lost and the next settling sends
        // another.
        QTest::newRow("silence, drive that answered before") << 1 << true << none << Answer{}
            << "TTTTTTTTTT" << 2 << 1000 << true;
        // Device 0 gets no marker: a time-out of silence is the whole wait.
        QTest::newRow("device 0, silence") << 0 << false << none << Answer{} << "S" << 0 << 100
                                           << false;
        QTest::newRow("device 0, noise through both time-outs") << 0 << false
            << Answer{{50, kGarbage}, {150, kGarbage}} << Answer{} << "TS" << 0
            << 300 << false;
    }

    // Each call settles after a failed exchange; the outcomes, markers and
    // waits are the settler's whole contract with the link.
    void answerKinds()
    {
        QFETCH(int, station);
        QFETCH(bool, answeredBefore);
        QFETCH(Answer, pending);
        QFETCH(Answer, answer);
        QFETCH(QString, outcomes);
        QFETCH(int, markers);
        QFETCH(int, elapsedMs);
        QFETCH(bool, markerOut);

        ScriptedLine line;
        LineSettler settler(line, line);
        settler.portOpened();
        if (answeredBefore) {
            line.answers.push_back({{1, kValueAnswer}});
            settler.exchangeFailed();
            QVERIFY(!settler.settle(station, std::chrono::milliseconds(kTimeoutMs)));
            line.markersSent = 0;
        }
        const int startMs = line.nowMs();
        line.pending = pending;
        for (Arrival &a : line.pending)
            a.atMs += startMs;
        line.answers.push_back(answer);
        line.start();

        settler.exchangeFailed();
        QString seen;
        for (int call = 0; call < outcomes.size() && settler.needed(); ++call) {
            const MaybeFailure failed =
                settler.settle(station, std::chrono::milliseconds(kTimeoutMs));
            if (failed)
                QCOMPARE(failed->kind, LinkErrorKind::Timeout);
            seen += failed ? 'T' : 'S';
        }
        QCOMPARE(seen, outcomes);
        QCOMPARE(settler.needed(), outcomes.endsWith('T'));
        QCOMPARE(line.markersSent, markers);
        QCOMPARE(line.nowMs() - startMs, elapsedMs);
        QCOMPARE(settler.markerOut(), markerOut);
    }

    void replyReadByTheExchange_data()
    {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("function"); // of the exchange's own request
        QTest::addColumn<int>("markers");  // sent by the two settlings
        QTest::newRow("7-byte marker answer") << kValueAnswer << 3 << 2;
        QTest::newRow("exception marker answer") << kExceptionAnswer << 16 << 2;
        QTest::newRow("the exchange's own reply") << kLateRead << 3 << 1;
    }

    // The marker's answer came after its settling timed out, and the
    // exchange that went ahead read it in place of its reply: the marker is
    // no longer out, so the next settling sends a new one rather than wait
    // for an answer that has come and gone.
    void replyReadByTheExchange()
    {
        QFETCH(Bytes, reply);
        QFETCH(int, function);
        QFETCH(int, markers);
        ScriptedLine line;
        LineSettler settler(line, line);
        settler.portOpened();
        line.answers = {{{1, kValueAnswer}}};
        settler.exchangeFailed();
        QVERIFY(!settler.settle(1, std::chrono::milliseconds(kTimeoutMs))); // answered once
        line.markersSent = 0;

        settler.exchangeFailed();
        QVERIFY(settler.settle(1, std::chrono::milliseconds(kTimeoutMs)));
        settler.replyRead(reply.data(), int(reply.size()), function);
        settler.exchangeFailed();
        line.answers = {{{1, kValueAnswer}}};
        settler.settle(1, std::chrono::milliseconds(kTimeoutMs));
        QCOMPARE(line.markersSent, markers);
    }

    // The fuzz target's kept inputs (seeds, and any that once failed it).
    void keptFuzzInputs()
    {
        QDir corpus(QStringLiteral(LINKSETTLE_CORPUS));
        const QStringList names = corpus.entryList(QDir::Files);
        QVERIFY2(!names.isEmpty(), LINKSETTLE_CORPUS);
        for (const QString &name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            const std::string failure = checkSettling(
                reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            QCOMPARE(name + u' ' + QString::fromStdString(failure), name + u' ');
        }
    }

    // A port opened afresh needs no settling; a closed one forgets its
    // marker, so the drive behind the next open is asked anew.
    void openAndClose()
    {
        ScriptedLine line;
        LineSettler settler(line, line);
        settler.exchangeFailed();
        QVERIFY(settler.settle(1, std::chrono::milliseconds(kTimeoutMs))); // silent, marker out
        QVERIFY(settler.markerOut());
        settler.portClosed();
        settler.portOpened();
        QVERIFY(!settler.needed());
        QVERIFY(!settler.markerOut());
        settler.exchangeFailed();
        line.answers = {{{1, kValueAnswer}}};
        QVERIFY(!settler.settle(1, std::chrono::milliseconds(kTimeoutMs)));
        QCOMPARE(line.markersSent, 2);
    }
};

QTEST_GUILESS_MAIN(TestLineSettler)
#include "tst_linkport_settler.moc"
