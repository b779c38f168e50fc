// The monitor block as the wave monitor decodes it: the ten slots from a raw
// read reply, and each drive signal's value as the shared monitor map lays
// the block out.

#include "wave/MonitorBlock.h"

#include <QTest>
#include <map>
#include <random>

using monitorblock::Registers;
using monitorblock::Slots;

namespace {

using RegisterValues = std::map<int, int>; // register address -> 16-bit pattern

// A read reply of registers 140..155 as the link hands it over: address,
// function, byte count, the registers high byte first, two CRC bytes (their
// value is the link's business, not the decoder's).
std::vector<std::uint8_t> replyWith(const RegisterValues &values)
{
    // The byte count 32 is sixteen registers of two bytes, so register a starts at index 3 + 2 *
    // (a - 140): 148, for example, sits at bytes 19 and 20.
    std::vector<std::uint8_t> reply = {1, 3, 32};
    for (int a = 140; a < 156; ++a) {
        // A register the row doesn't name goes out as 0, so a row lists only the registers its
        // case depends on.
        const auto it = values.find(a);
        const auto v = std::uint16_t(it == values.end() ? 0 : it->second);
        reply.push_back(std::uint8_t(v >> 8));
        reply.push_back(std::uint8_t(v & 0xFF));
    }
    reply.push_back(0xAB);
    reply.push_back(0xCD);
    return reply;
}

} // namespace

// QFETCH and addColumn need the map registered as a metatype. The alias is required here: the
// comma in std::map<int, int> would split the macro's argument.
Q_DECLARE_METATYPE(RegisterValues)

class TestMonitorBlock : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each _data function first, then the test of the same name once per row.
    void decodedSlots_data();
    void decodedSlots();
    void shortReplyRefused_data();
    void shortReplyRefused();
    void signalValues_data();
    void signalValues();
    void mapAgreesWithTheSlots();
};

// Slots are numbered from 1 here, as in the row names; decodedSlots() subtracts 1 to index the
// array.
void TestMonitorBlock::decodedSlots_data()
{
    QTest::addColumn<RegisterValues>("registers");
    QTest::addColumn<int>("slot");
    QTest::addColumn<float>("value");
    // 0xFFF6 is -10 as a signed 16-bit number, and steps of 0.1 make it -1.0.
    QTest::newRow("148 holds -10: slot 6 is -1.0") << RegisterValues{{148, 0xFFF6}} << 6 << -1.0f;
    QTest::newRow("148 holds 123: 12.3") << RegisterValues{{148, 123}} << 6 << 12.3f;
    // The lower address holds the low word: 0xFFFF0001 is -65535 as a signed 32-bit number. With
    // the words swapped it would be 0x0001FFFF, 131071.
    QTest::newRow("141 = 1, 142 = 65535: slot 2 is -65535")
        << RegisterValues{{141, 1}, {142, 65535}} << 2 << -65535.0f;
    QTest::newRow("slot 3 from 143/144") << RegisterValues{{143, 0x5678}, {144, 0x0012}} << 3
                                         << float(0x125678);
    QTest::newRow("slot 4 from 145/146, negative") << RegisterValues{{145, 0xFFFF}, {146, 0xFFFF}}
                                                   << 4 << -1.0f;
    QTest::newRow("140 above 32767 is negative") << RegisterValues{{140, 0x8000}} << 1 << -32768.0f;
    QTest::newRow("147 signed") << RegisterValues{{147, 0xFED4}} << 5 << -300.0f;
    // This row and the next load 151 and 152 with different values, so exchanged slots would show.
    QTest::newRow("slot 7 from 151") << RegisterValues{{151, 310}, {152, 35}} << 7 << 310.0f;
    QTest::newRow("slot 8 from 152") << RegisterValues{{151, 310}, {152, 35}} << 8 << 35.0f;
    // 999 in 153 exposes a decoder that simply reads on to the next register for slot 9.
    QTest::newRow("slot 9 is 152 again") << RegisterValues{{152, 35}, {153, 999}} << 9 << 35.0f;
    // 0x12345678 needs more than a float's 24 significant bits, so the expected value is rounded
    // by the same conversion to float.
    QTest::newRow("slot 10 from 154/155") << RegisterValues{{154, 0x5678}, {155, 0x1234}} << 10
                                          << float(0x12345678);
    QTest::newRow("149, 150 and 153 reach no slot")
        << RegisterValues{{149, 7}, {150, 8}, {153, 9}} << 6 << 0.0f;
}

void TestMonitorBlock::decodedSlots()
{
    QFETCH(RegisterValues, registers);
    QFETCH(int, slot);
    QFETCH(float, value);
    Registers regs{};
    QVERIFY(monitorblock::registersOf(replyWith(registers), regs));
    Slots s{};
    // A marker that no row expects: a slot the decoder skips keeps it and fails the loop below,
    // where a zero start could pass for a decoded 0.
    s.fill(-12345.0f);
    monitorblock::decodeSlots(regs, s);
    QCOMPARE(s[size_t(slot - 1)], value);
    for (float v : s)
        QVERIFY(v != -12345.0f); // every slot is written
}

void TestMonitorBlock::shortReplyRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("header only") << 3;
    // 3 header bytes and 30 data bytes hold fifteen registers; the sixteenth needs 35.
    QTest::newRow("one register short") << 33;
}

void TestMonitorBlock::shortReplyRefused()
{
    QFETCH(int, size);
    std::vector<std::uint8_t> reply = replyWith({});
    // Cutting the tail leaves the byte count at 32 where the header survives, so the refusal has
    // to come from the bytes really present.
    reply.resize(size_t(size));
    Registers regs{};
    QVERIFY(!monitorblock::registersOf(reply, regs));
}

// Where carried is false the value column is not compared.
void TestMonitorBlock::signalValues_data()
{
    QTest::addColumn<RegisterValues>("registers");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("carried");
    QTest::addColumn<float>("value");
    QTest::newRow("speed from slot 1") << RegisterValues{{140, 1500}} << int(drivesignal::ActualSpeed)
                                       << true << 1500.0f;
    QTest::newRow("motor position from slot 2") << RegisterValues{{141, 1}, {142, 65535}}
                                                << int(drivesignal::MotorPosition) << true << -65535.0f;
    QTest::newRow("A current in 0.1 A") << RegisterValues{{148, 0xFFF6}} << int(drivesignal::CurrentA)
                                        << true << -1.0f;
    QTest::newRow("B current from 149") << RegisterValues{{149, 25}} << int(drivesignal::CurrentB)
                                        << true << 2.5f;
    // 0xFFF9 is -7, hence -0.7 A.
    QTest::newRow("C current from 150") << RegisterValues{{150, 0xFFF9}} << int(drivesignal::CurrentC)
                                        << true << -0.7f;
    QTest::newRow("actual torque from 152") << RegisterValues{{152, 35}}
                                            << int(drivesignal::ActualTorque) << true << 35.0f;
    QTest::newRow("absolute position from slot 10") << RegisterValues{{154, 0x0000}, {155, 0x0001}}
                                                    << int(drivesignal::AbsolutePosition) << true
                                                    << 65536.0f;
    // Register 140 is non-zero here and in the next row; the result must still be an empty
    // optional, not a 0 or the speed.
    QTest::newRow("no signal") << RegisterValues{{140, 5}} << int(drivesignal::None) << false << 0.0f;
    QTest::newRow("unknown signal") << RegisterValues{{140, 5}} << 12 << false << 0.0f;
}

void TestMonitorBlock::signalValues()
{
    QFETCH(RegisterValues, registers);
    QFETCH(int, signal);
    QFETCH(bool, carried);
    QFETCH(float, value);
    Registers regs{};
    QVERIFY(monitorblock::registersOf(replyWith(registers), regs));
    Slots s{};
    monitorblock::decodeSlots(regs, s);
    const std::optional<float> v = monitorblock::signalValue(signal, regs, s);
    QCOMPARE(v.has_value(), carried);
    // A mismatch in the QCOMPARE above has already left the function, so the optional holds a
    // value when it is read here.
    if (carried)
        QCOMPARE(*v, value);
}

// The shared map and the window's slot decode must name the same registers:
// for every signal the map puts in a slot, the map's own rule (address, width,
// scale) gives what the slot holds, whatever the block carries.
void TestMonitorBlock::mapAgreesWithTheSlots()
{
    // The fixed seed repeats the same register patterns on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> word(0, 65535);
    for (int round = 0; round < 50; ++round) {
        RegisterValues values;
        // All sixteen addresses are filled, so the lookups below find the words that were sent.
        for (int a = 140; a < 156; ++a)
            values[a] = word(rng);
        Registers regs{};
        QVERIFY(monitorblock::registersOf(replyWith(values), regs));
        Slots s{};
        monitorblock::decodeSlots(regs, s);
        for (const monitormap::Entry &e : monitormap::kEntries) {
            // Slot 0 marks an entry without a slot; going on would turn slot - 1 into a huge
            // index.
            if (e.slot == 0)
                continue;
            // The words are joined unsigned and only then read as signed: 0xFFFE at the address
            // and 0xFFFF after it give -2. A narrow entry takes its sign from its own 16 bits.
            const std::int64_t raw =
                e.wide ? std::int64_t(std::int32_t(std::uint32_t(values[e.address])
                                                   | (std::uint32_t(values[e.address + 1]) << 16)))
                       : std::int64_t(std::int16_t(values[e.address]));
            QCOMPARE(s[size_t(e.slot - 1)], float(raw) * e.scale);
        }
    }
}

QTEST_GUILESS_MAIN(TestMonitorBlock)
#include "tst_wave_monitorblock.moc"
