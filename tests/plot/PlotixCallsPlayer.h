#pragma once
// Inside of the call player of PlotixCalls.h: the input reader, the values
// at the seams and the player, whose calls live in PlotixCalls.cpp (the
// interface calls and the loop), PlotixCallsMouse.cpp (zoom drags, clicks,
// colour commands, posted notices) and PlotixCallsMeasure.cpp (cursors,
// reference run, pictures).

#include "PlotixInvariants.h"
#include "PlotixTestSupport.h"

#include <QMouseEvent>
#include <QPixmap>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace plotixcalls {

// An input is cut after this many calls, and once its drawing calls
// (refreshes, mouse rounds, commands, paints) have covered this many layer
// pixels: a layer at its cap is 16 M pixels, and a long run of refreshes of
// it says no more than a few. Ordinary layers leave room for a zoom down to
// the deepest level and out again.
constexpr int kMaxCalls = 96;
constexpr qint64 kDrawnPixels = qint64(32) * 1024 * 1024;
constexpr unsigned kWmCommand = 0x0111;
// Operation bytes: 0..231 and 242..255 play op byte % 24; 232..241 play the
// cursor, reference, export and spectrum calls (kCursorOps). The first nine
// bytes reached ops 16..23 and 0 through the wrap-around before, and no kept
// input of the corpus uses them; 241, the spectrum switch, played op 1
// (ShowScreanRect of a QRect), which op byte 1 still plays.
constexpr unsigned kCursorOpsFirst = 232;
constexpr unsigned kCursorOps = 10;
// The picture export's sides in the fuzz calls: small, so a call costs little.
constexpr int kPictureSide = 48;

inline const QString kLimitText = QStringLiteral("It has been enlarged to the limit.");
inline const QString kBufferText = QStringLiteral("CreateDrawBuffer() ERROR");
inline const QString kMiddleText = QStringLiteral("OnMButtonUp is OK!");

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values at the seams: the ones a caller meets at the ends of the types, and
// the ones of the plot's own examples.
inline const float kFloats[] = {0.0f,    -0.0f,   1.0f,    -1.0f,  0.5f,     10.0f,    819.0f,
                         1000.0f, 1.0e12f, 2147483647.0f,   1.0e38f,  -1.0e38f, 2.9e38f,
                         FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                         1.0e-30f, kInf,   -kInf,   kNaN};
inline const int kInts[] = {0, 1, -1, 10, 200, 819, 1000, 2000, 65535, 1 << 24, INT_MAX, INT_MAX - 1, INT_MIN};

template <typename T, std::size_t N>
T pick(const T (&table)[N], unsigned i)
{
    return table[i % N];
}

// The bytes of an input, read front to back; past its end every read gives 0.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_pos >= m_size; }
    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t u16()
    {
        const unsigned hi = u8();
        return static_cast<std::uint16_t>(hi << 8 | u8());
    }
    std::uint32_t u32()
    {
        const std::uint32_t hi = u16();
        return hi << 16 | u16();
    }
    // A float: a small whole number, a fraction, a seam value or any bits.
    float real()
    {
        switch (u8() % 4) {
        case 0: return float(std::int8_t(u8()));
        case 1: return float(std::int16_t(u16())) * 0.01f;
        case 2: return pick(kFloats, u8());
        default: return std::bit_cast<float>(u32());
        }
    }
    int whole()
    {
        switch (u8() % 3) {
        case 0: return std::int16_t(u16());
        case 1: return pick(kInts, u8());
        default: return std::bit_cast<std::int32_t>(u32());
        }
    }
    // A display coordinate: mostly on a screen, now and then beyond any
    // screen or anything at all (a vast display costs a capped layer).
    unsigned coordinate()
    {
        const std::uint8_t mode = u8();
        return mode < 192 ? u16() % 1200u : mode < 224 ? u16() : u32();
    }
    QString text()
    {
        QString s;
        for (int n = u8() % 12; n > 0; --n)
            s += QChar(char16_t(u16()));
        return s;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

inline bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The zoom tables of one level, as bits.
struct LevelTables {
    float v[4 + 2 * kPlotChannels];
    bool operator==(const LevelTables &o) const
    {
        for (std::size_t i = 0; i < std::size(v); ++i)
            if (!sameBits(v[i], o.v[i]))
                return false;
        return true;
    }
};

inline LevelTables tablesOf(const PlotixState &st, int L)
{
    LevelTables t{{st.m_fXMin[L], st.m_fXMax[L], st.m_fRealStart[L], st.m_fRealEnd[L]}};
    for (int c = 0; c < kPlotChannels; ++c) {
        t.v[4 + c] = st.m_fYMin[c][L];
        t.v[4 + kPlotChannels + c] = st.m_fYMax[c][L];
    }
    return t;
}

inline std::intptr_t colorRef(QRgb c)
{
    return std::intptr_t(qRed(c)) | std::intptr_t(qGreen(c)) << 8 | std::intptr_t(qBlue(c)) << 16;
}

inline void sendMouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

class Player {
public:
    Player();
    ~Player();

    QString play(Input &in);

private:
    PlotixPrivate &d() { return PlotixProbe::d(*m_p); }
    PlotixState &st() { return PlotixProbe::st(*m_p); }

    // The interface calls (PlotixCalls.cpp).
    // Takes the one box the call may show; false when another came.
    bool takeBox(const QString &text);
    QString step(Input &in);
    QString setRange(Input &in);
    QString createDrawBuffer(Input &in);
    QString clearedFault();
    QString addValue(Input &in);

    // ch < 0: AddValueToArraryHeadCHN1.
    QString addRealtime(Input &in, int ch);

    // A whole channel of samples in one call: a line, a saw or one value.
    QString fillChannel(Input &in);
    QString copyListPoints(Input &in);

    // Mouse rounds, colour commands, posted notices (PlotixCallsMouse.cpp).
    // A point inside or just around the plot area, or anywhere at all.
    QPoint point(Input &in);

    // A press, a move and a release: a zoom in, a step out or nothing. The
    // level moves by one at most, the tables of the levels up to the
    // current one stay, and a new level is a usable one.
    QString drag(Input &in);
    QString click(Input &in);
    QString mouseRound(QPoint press, std::vector<QPoint> moves, QPoint release,
                       Qt::KeyboardModifiers mods = Qt::NoModifier);
    QString colorCommand(Input &in);

    // What the plot posted to its owner matches what was done to it.
    QString postedFault();

    // Cursors, reference run, pictures (PlotixCallsMeasure.cpp).
    // The measuring cursors, the reference run and the picture at a size.
    QString cursorStep(Input &in, unsigned op);

    // The fit only grows the scales, and at the overview they then reach
    // every kept record's whole part (the auto-range grows to 1.2 times it,
    // rounded up to tens or hundreds in single precision), as far as the
    // range limit allows.
    QString fitReference();

    // A window and scale on which a position's float rounding is far below
    // half a pixel.
    bool everydayScale();
    static bool sameCursors(const CursorState &a, const CursorState &b);

    // What KeepAsReference keeps: the records of the channels drawn now.
    void keptNow();
    QString picture(Input &in);

    // The cursor and reference entries of the context menu, as the owner may
    // also send them.
    QString cursorCommand(Input &in);

    // The figures of every channel between the cursors: each one finite or
    // absent (NaN: no sample to give it), and the range figures ordered.
    QString figuresFault();

    // After every call: the cursors stand at finite positions within the
    // plot's value limits, and the shown records lie inside the storage.
    QString cursorFault();

    // The reference run changes only when kept or cleared.
    QString referenceFault();

    // The menu's spectrum switch, as the owner may send it: it toggles the
    // view and leaves the time view's zoom, cursors and reference alone.
    QString spectrumCommand();
    // The spectrum view holds a curve per drawn channel, with finite levels
    // up to half a finite sample rate and at most three peaks inside them.
    QString spectrumFault();

    MessageSink m_sink;
    Plotix *m_p;
    QString m_name;
    std::vector<QString> m_boxes;
    PlotixReference m_reference; // the run kept last, as it was kept
    std::optional<QColor> m_colorAnswer;
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> m_colors; // expected colour notices
    unsigned short m_points = 200;
    bool m_drew = false;
    qint64 m_drawn = 0;
    int m_releases = 0; // left releases whose caption notice is still due
};

} // namespace plotixcalls
