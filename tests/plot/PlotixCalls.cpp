#include "PlotixCalls.h"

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

namespace {

// An input is cut after this many calls, and once its drawing calls
// (refreshes, mouse rounds, commands, paints) have covered this many layer
// pixels: a layer at its cap is 16 M pixels, and a long run of refreshes of
// it says no more than a few. Ordinary layers leave room for a zoom down to
// the deepest level and out again.
constexpr int kMaxCalls = 96;
constexpr qint64 kDrawnPixels = qint64(32) * 1024 * 1024;
constexpr unsigned kWmCommand = 0x0111;
// Operation bytes: 0..231 and 241..255 play op byte % 24; 232..240 play the
// cursor, reference and export calls (kCursorOps). Those nine bytes reached
// ops 16..23 and 0 through the wrap-around before, and no kept input of the
// corpus uses them, so every kept input still plays the calls it was kept for.
constexpr unsigned kCursorOpsFirst = 232;
constexpr unsigned kCursorOps = 9;
// The picture export's sides in the fuzz calls: small, so a call costs little.
constexpr int kPictureSide = 48;

const QString kLimitText = QStringLiteral("It has been enlarged to the limit.");
const QString kBufferText = QStringLiteral("CreateDrawBuffer() ERROR");
const QString kMiddleText = QStringLiteral("OnMButtonUp is OK!");

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values at the seams: the ones a caller meets at the ends of the types, and
// the ones of the plot's own examples.
const float kFloats[] = {0.0f,    -0.0f,   1.0f,    -1.0f,  0.5f,     10.0f,    819.0f,
                         1000.0f, 1.0e12f, 2147483647.0f,   1.0e38f,  -1.0e38f, 2.9e38f,
                         FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                         1.0e-30f, kInf,   -kInf,   kNaN};
const int kInts[] = {0, 1, -1, 10, 200, 819, 1000, 2000, 65535, 1 << 24, INT_MAX, INT_MAX - 1, INT_MIN};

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

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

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

LevelTables tablesOf(const PlotixState &st, int L)
{
    LevelTables t{{st.m_fXMin[L], st.m_fXMax[L], st.m_fRealStart[L], st.m_fRealEnd[L]}};
    for (int c = 0; c < kPlotChannels; ++c) {
        t.v[4 + c] = st.m_fYMin[c][L];
        t.v[4 + kPlotChannels + c] = st.m_fYMax[c][L];
    }
    return t;
}

std::intptr_t colorRef(QRgb c)
{
    return std::intptr_t(qRed(c)) | std::intptr_t(qGreen(c)) << 8 | std::intptr_t(qBlue(c)) << 16;
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

class Player {
public:
    Player() : m_p(new Plotix(&m_sink))
    {
        m_p->resize(820, 360);
        m_sink.resize(820, 360);
        Plotix::setDialogs({[this](QWidget *, const QString &text, const QString &, QMessageBox::Icon) {
                                m_boxes.push_back(text);
                            },
                            [this](QWidget *, const QColor &) { return m_colorAnswer; },
                            // No file is ever chosen: the calls write nothing.
                            [](QWidget *, const QString &, const QString &, const QString &) { return QString(); },
                            [](QWidget *, const QSize &) -> std::optional<QSize> { return std::nullopt; }});
        Plotix::setStringTable([](unsigned id) { return QStringLiteral("text %1").arg(id); });
    }
    ~Player()
    {
        Plotix::setDialogs({});
        Plotix::setStringTable({});
    }

    QString play(Input &in)
    {
        for (int call = 0; call < kMaxCalls && !in.done() && m_drawn < kDrawnPixels; ++call) {
            m_boxes.clear();
            m_drew = false;
            QString fault = step(in);
            if (m_drew) // what a drawing call costs, counted at least as a small layer
                m_drawn += std::max<qint64>(qint64(d().grid.width()) * d().grid.height(), 1 << 16);
            if (fault.isEmpty() && !m_boxes.empty())
                fault = QStringLiteral("a message box nobody asked for: ") + m_boxes.front();
            if (fault.isEmpty())
                fault = plotix_invariants::violation(d());
            if (fault.isEmpty() && m_p->GetPerScreanPoints() != m_points)
                fault = QStringLiteral("points per screen %1, not %2").arg(m_p->GetPerScreanPoints()).arg(m_points);
            if (fault.isEmpty())
                fault = postedFault();
            if (fault.isEmpty())
                fault = cursorFault();
            if (fault.isEmpty())
                fault = referenceFault();
            if (!fault.isEmpty())
                return QStringLiteral("call %1 (%2): %3").arg(call + 1).arg(m_name, fault);
        }
        return {};
    }

private:
    PlotixPrivate &d() { return PlotixProbe::d(*m_p); }
    PlotixState &st() { return PlotixProbe::st(*m_p); }

    // Takes the one box the call may show; false when another came.
    bool takeBox(const QString &text)
    {
        if (m_boxes.size() != 1 || m_boxes.front() != text)
            return false;
        m_boxes.clear();
        return true;
    }

    QString step(Input &in)
    {
        const unsigned byte = in.u8();
        if (byte >= kCursorOpsFirst && byte < kCursorOpsFirst + kCursorOps)
            return cursorStep(in, byte - kCursorOpsFirst);
        const unsigned op = byte % 24;
        switch (op) {
        case 0: {
            m_name = QStringLiteral("ShowScreanRect(four numbers)");
            const unsigned l = in.coordinate(), t = in.coordinate(), r = in.coordinate(), b = in.coordinate();
            m_p->ShowScreanRect(l, t, r, b);
            return {};
        }
        case 1: {
            m_name = QStringLiteral("ShowScreanRect(rectangle)");
            const int l = int(in.coordinate()), t = int(in.coordinate());
            const int r = int(in.coordinate()), b = int(in.coordinate());
            m_p->ShowScreanRect(QRect(QPoint(l, t), QPoint(r, b)));
            return {};
        }
        case 2: {
            m_name = QStringLiteral("SetXRange");
            const float a = in.real(), b = in.real();
            m_p->SetXRange(a, b, in.whole());
            return {};
        }
        case 3: {
            m_name = QStringLiteral("SetXRealRange");
            const int a = in.whole(), b = in.whole();
            m_p->SetXRealRange(a, b);
            return {};
        }
        case 4: return setRange(in);
        case 5: {
            m_name = QStringLiteral("SetDisplayCHN");
            const unsigned ch = in.u8() % 4;
            const int show = in.whole();
            void (Plotix::*set[])(int) = {&Plotix::SetDisplayCHN1, &Plotix::SetDisplayCHN2,
                                          &Plotix::SetDisplayCHN3, &Plotix::SetDisplayCHN4};
            (m_p->*set[ch])(show);
            return {};
        }
        case 6: {
            m_name = QStringLiteral("SetSelectChannelType");
            unsigned short t[4];
            for (auto &v : t) {
                const std::uint8_t b = in.u8();
                v = b < 64 ? 0 : (b < 192 ? b : in.u16());
            }
            m_p->SetSelectChannelType(t[0], t[1], t[2], t[3]);
            return {};
        }
        case 7: return createDrawBuffer(in);
        case 8:
            m_name = QStringLiteral("initial");
            m_p->initial();
            if (st().m_nZoom != 0)
                return QStringLiteral("zoom level %1 after initial()").arg(st().m_nZoom);
            return clearedFault();
        case 9:
            m_name = QStringLiteral("Clear");
            m_drew = true;
            m_p->Clear();
            return clearedFault();
        case 10: return addValue(in);
        case 11: return addRealtime(in, int(in.u8() % 4));
        case 12: return addRealtime(in, -1);
        case 13: return fillChannel(in);
        case 14: return copyListPoints(in);
        case 15:
            m_name = QStringLiteral("RefreshDisplay");
            m_drew = true;
            m_p->RefreshDisplay();
            return {};
        case 16: return drag(in);
        case 17: return click(in);
        case 18: {
            m_name = QStringLiteral("paint");
            m_drew = true;
            if (m_p->grab().isNull())
                return QStringLiteral("the widget painted nothing");
            return {};
        }
        case 19: return colorCommand(in);
        case 20: {
            m_name = QStringLiteral("WM_PLOT_SHOWTEXT");
            m_drew = true;
            CPostedMessage m(WM_PLOT_SHOWTEXT, in.u16(), 0);
            QCoreApplication::sendEvent(m_p, &m);
            return {};
        }
        case 21: {
            m_name = QStringLiteral("middle button");
            const QPoint p(std::int16_t(in.u16()), std::int16_t(in.u16()));
            sendMouse(m_p, QEvent::MouseButtonRelease, p, Qt::MiddleButton, Qt::NoButton);
            return takeBox(kMiddleText) ? QString() : QStringLiteral("no middle-button box");
        }
        case 22: {
            m_name = QStringLiteral("captions");
            const QString a = in.text(), b = in.text(), c = in.text(), e = in.text();
            if (in.u8() & 1)
                m_p->SetYUnitsC(a);
            else
                m_p->SetCurrentChannel(a, b, c, e);
            m_p->SetXUnits(in.text());
            m_p->SetTextColor(in.u32());
            return {};
        }
        default: {
            m_name = QStringLiteral("mouse move");
            const QPoint p = point(in);
            const bool held = in.u8() & 1; // with the left button down it draws the rubber band
            m_drew = held;
            sendMouse(m_p, QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
            return {};
        }
        }
    }

    QString setRange(Input &in)
    {
        m_name = QStringLiteral("SetRangeCHN");
        const unsigned ch = in.u8() % 4;
        const float min = in.real(), max = in.real();
        switch (ch) {
        case 0: m_p->SetRangeCHN1(min, max, in.real()); break;
        case 1: m_p->SetRangeCHN2(min, max); break;
        case 2: m_p->SetRangeCHN3(min, max); break;
        default: m_p->SetRangeCHN4(min, max); break;
        }
        return {};
    }

    QString createDrawBuffer(Input &in)
    {
        m_name = QStringLiteral("CreateDrawBuffer");
        const std::uint16_t n = (in.u8() & 1) ? in.u16() : in.u16() % 1201;
        if (m_p->CreateDrawBuffer(n) != 1)
            return QStringLiteral("CreateDrawBuffer(%1) failed").arg(n);
        m_points = n;
        for (int c = 0; c < kPlotChannels; ++c) {
            const tagMyPoint *p = st().m_pPoints[c].get();
            if ((p != nullptr) != (st().m_nChannelType[c] != 0))
                return QStringLiteral("channel %1 has storage against its type").arg(c + 1);
            for (int i = 0; p && i < n; ++i)
                if (p[i].x != i || !sameBits(p[i].y, 0.0f))
                    return QStringLiteral("new record %1 of channel %2 is not {%1, 0}").arg(i).arg(c + 1);
        }
        return {};
    }

    QString clearedFault()
    {
        for (int c = 0; c < kPlotChannels; ++c)
            if (const tagMyPoint *p = st().m_pPoints[c].get())
                for (int i = 0; i < m_points; ++i)
                    if (p[i].x != 0 || !sameBits(p[i].y, 0.0f))
                        return QStringLiteral("record %1 of channel %2 not cleared").arg(i).arg(c + 1);
        return {};
    }

    QString addValue(Input &in)
    {
        m_name = QStringLiteral("AddValueToArraryCHN");
        const int ch = int(in.u8() % 4);
        const int i = (in.u8() & 1) ? int(in.u16() % (m_points + 2u)) - 1 : in.whole();
        const float v = in.real();
        void (Plotix::*add[])(int, float) = {&Plotix::AddValueToArraryCHN1, &Plotix::AddValueToArraryCHN2,
                                             &Plotix::AddValueToArraryCHN3, &Plotix::AddValueToArraryCHN4};
        (m_p->*add[ch])(i, v);
        const tagMyPoint *p = st().m_pPoints[ch].get();
        if (p && i >= 0 && i < m_points && (p[i].x != i || !sameBits(p[i].y, v)))
            return QStringLiteral("record %1 does not hold the value").arg(i);
        return {};
    }

    // ch < 0: AddValueToArraryHeadCHN1.
    QString addRealtime(Input &in, int ch)
    {
        m_name = ch < 0 ? QStringLiteral("AddValueToArraryHeadCHN1") : QStringLiteral("AddRealtimeValueToCHN");
        const float v = in.real();
        const int c = std::max(ch, 0);
        const tagMyPoint *p = st().m_pPoints[c].get();
        const float second = p && m_points > 1 ? p[0].y : 0.0f;
        void (Plotix::*add[])(float) = {&Plotix::AddRealtimeValueToCHN1, &Plotix::AddRealtimeValueToCHN2,
                                        &Plotix::AddRealtimeValueToCHN3, &Plotix::AddRealtimeValueToCHN4};
        if (ch < 0)
            m_p->AddValueToArraryHeadCHN1(v);
        else
            (m_p->*add[c])(v);
        if (!p || m_points == 0)
            return {};
        if (!sameBits(p[0].y, v) || (m_points > 1 && !sameBits(p[1].y, second)))
            return QStringLiteral("the new value is not at the head");
        for (int i = 0; i < m_points; ++i)
            if (p[i].x != i)
                return QStringLiteral("record %1 does not hold its index").arg(i);
        return {};
    }

    // A whole channel of samples in one call: a line, a saw or one value.
    QString fillChannel(Input &in)
    {
        m_name = QStringLiteral("AddValueToArrary (whole channel)");
        const int ch = int(in.u8() % 4);
        const float a = in.real(), b = in.real();
        const int period = 1 + in.u8();
        void (Plotix::*add[])(int, float) = {&Plotix::AddValueToArraryCHN1, &Plotix::AddValueToArraryCHN2,
                                             &Plotix::AddValueToArraryCHN3, &Plotix::AddValueToArraryCHN4};
        for (int i = 0; i < m_points; ++i)
            (m_p->*add[ch])(i, a + b * float(i % period));
        return {};
    }

    QString copyListPoints(Input &in)
    {
        m_name = QStringLiteral("CopyListPoints");
        const std::uint16_t n = (in.u8() & 1) ? in.u16() : m_points;
        const std::uint8_t given = in.u8(); // which destinations are passed
        const tagMyPoint sentinel{-7, -7.0f};
        std::vector<tagMyPoint> dst[kPlotChannels];
        tagMyPoint *ptr[kPlotChannels] = {};
        for (int c = 0; c < kPlotChannels; ++c)
            if (given >> c & 1) {
                dst[c].assign(std::size_t(n) + 1, sentinel);
                ptr[c] = dst[c].data();
            }
        const unsigned short got = m_p->CopyListPoints(ptr[0], ptr[1], ptr[2], ptr[3], n);
        if (got != n)
            return QStringLiteral("returned %1 for %2").arg(got).arg(n);
        const std::size_t copied = std::min<std::size_t>(n, m_points);
        for (int c = 0; c < kPlotChannels; ++c) {
            if (!ptr[c])
                continue;
            const tagMyPoint *src = st().m_pPoints[c].get();
            for (std::size_t i = 0; i <= n; ++i) {
                const tagMyPoint &r = dst[c][i];
                const tagMyPoint &want = src && i < copied ? src[i] : sentinel;
                if (std::memcmp(&r, &want, sizeof r) != 0)
                    return QStringLiteral("channel %1, record %2 of the copy").arg(c + 1).arg(i);
            }
        }
        return {};
    }

    // A point inside or just around the plot area, or anywhere at all.
    QPoint point(Input &in)
    {
        if (in.u8() & 1)
            return {std::int16_t(in.u16()), std::int16_t(in.u16())};
        const PlotRect &plot = st().m_rcPlot;
        const unsigned w = unsigned(std::max(plot.width(), 0)) + 41u;
        const unsigned h = unsigned(std::max(plot.height(), 0)) + 41u;
        return {plot.left - 20 + int(in.u16() % w), plot.top - 20 + int(in.u16() % h)};
    }

    // A press, a move and a release: a zoom in, a step out or nothing. The
    // level moves by one at most, the tables of the levels up to the
    // current one stay, and a new level is a usable one.
    QString drag(Input &in)
    {
        m_name = QStringLiteral("zoom drag");
        const QPoint a = point(in), b = point(in), c = (in.u8() & 1) ? b : point(in);
        return mouseRound(a, {b}, c);
    }

    QString click(Input &in)
    {
        m_name = QStringLiteral("click");
        const QPoint a = point(in);
        return mouseRound(a, {}, a);
    }

    QString mouseRound(QPoint press, std::vector<QPoint> moves, QPoint release,
                       Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        m_drew = true;
        const int L = st().m_nZoom;
        std::vector<LevelTables> before;
        for (int k = 0; k <= L; ++k)
            before.push_back(tablesOf(st(), k));
        sendMouse(m_p, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, mods);
        for (QPoint p : moves)
            sendMouse(m_p, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        sendMouse(m_p, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
        ++m_releases;
        const int N = st().m_nZoom;
        if (N < L - 1 || N > L + 1 || (N == L + 1 && L == kMaxZoom))
            return QStringLiteral("zoom level %1 to %2").arg(L).arg(N);
        for (int k = 0; k <= L; ++k)
            if (!(tablesOf(st(), k) == before[std::size_t(k)]))
                return QStringLiteral("the tables of level %1 changed").arg(k);
        if (takeBox(kLimitText) && N != L)
            return QStringLiteral("the limit message, yet the level moved");
        if (N == L + 1) {
            // The window keeps its direction (a caller may run it right to
            // left) and some width.
            const PlotixState &s = st();
            const bool rising = before[std::size_t(L)].v[1] > before[std::size_t(L)].v[0];
            if (s.m_fXMin[N] == s.m_fXMax[N] || (s.m_fXMax[N] > s.m_fXMin[N]) != rising)
                return QStringLiteral("zoomed window %1..%2").arg(s.m_fXMin[N]).arg(s.m_fXMax[N]);
            if (!(s.m_fRealStart[N] < s.m_fRealEnd[N]))
                return QStringLiteral("zoomed real range %1..%2").arg(s.m_fRealStart[N]).arg(s.m_fRealEnd[N]);
            if (!(s.m_fYMin[0][N] < s.m_fYMax[0][N]))
                return QStringLiteral("zoomed channel-1 range %1..%2").arg(s.m_fYMin[0][N]).arg(s.m_fYMax[0][N]);
        }
        return {};
    }

    // The measuring cursors, the reference run and the picture at a size.
    QString cursorStep(Input &in, unsigned op)
    {
        switch (op) {
        case 0: {
            m_name = QStringLiteral("SetCursorPosition");
            const int k = int(in.u8() % 4) - 1; // -1 and 2 are no cursor
            const float x = in.real();
            const CursorState before = d().cursors;
            m_p->SetCursorPosition(k, x);
            if (k < 0 || k > 1)
                return sameCursors(before, d().cursors) ? QString() : QStringLiteral("no cursor %1 moved one").arg(k);
            if (!m_p->IsCursorShown(k))
                return QStringLiteral("cursor %1 placed but not shown").arg(k);
            // The position as the plot keeps any range end: NaN at 0, held at the limit.
            if (!sameBits(m_p->GetCursorPosition(k), rangeValue(x)))
                return QStringLiteral("cursor %1 at %2 for %3").arg(k).arg(m_p->GetCursorPosition(k)).arg(x);
            return {};
        }
        case 1: {
            m_name = QStringLiteral("ShowCursor");
            const int k = int(in.u8() % 4) - 1;
            const bool show = in.u8() & 1;
            const CursorState before = d().cursors;
            m_p->ShowCursor(k, show);
            if (k < 0 || k > 1)
                return sameCursors(before, d().cursors) ? QString() : QStringLiteral("no cursor %1 showed one").arg(k);
            if (m_p->IsCursorShown(k) != show)
                return QStringLiteral("cursor %1 shown %2 after ShowCursor(%3)").arg(k).arg(m_p->IsCursorShown(k)).arg(show);
            if (before.placed[k] && !sameBits(d().cursors.x[k], before.x[k]))
                return QStringLiteral("cursor %1 moved by showing it").arg(k);
            return figuresFault();
        }
        case 2: {
            // Ctrl places A (Shift too or not), Shift alone B; a drag moves
            // it, and no zoom comes of it.
            m_name = QStringLiteral("cursor click or drag");
            const std::uint8_t how = in.u8();
            const Qt::KeyboardModifiers mods = how % 3 == 0   ? Qt::ControlModifier
                                               : how % 3 == 1 ? Qt::ShiftModifier
                                                              : Qt::ControlModifier | Qt::ShiftModifier;
            const QPoint a = point(in);
            std::vector<QPoint> moves;
            for (int n = (how >> 2) % 3; n > 0; --n)
                moves.push_back(point(in));
            const QPoint release = moves.empty() ? a : moves.back();
            const bool inside = st().m_rcPlot.contains(a);
            const int L = st().m_nZoom;
            if (QString fault = mouseRound(a, moves, release, mods); !fault.isEmpty())
                return fault;
            if (inside) {
                const int k = (mods & Qt::ControlModifier) ? 0 : 1;
                if (!m_p->IsCursorShown(k))
                    return QStringLiteral("cursor %1 not shown after its click").arg(k);
                if (st().m_nZoom != L)
                    return QStringLiteral("a cursor drag zoomed to level %1").arg(st().m_nZoom);
                // On an everyday scale the line stands in the column of the
                // click or of the last move, held to the plot area.
                const PlotRect &plot = st().m_rcPlot;
                const int want = moves.empty() ? a.x() : std::clamp(release.x(), plot.left, plot.right - 1);
                if (everydayScale()) {
                    const std::optional<int> col = cursorColumn(st(), m_p->GetCursorPosition(k));
                    if (col != want)
                        return QStringLiteral("cursor %1 drawn in column %2, not %3").arg(k).arg(col.value_or(-1)).arg(want);
                }
            }
            return figuresFault();
        }
        case 3:
            m_name = QStringLiteral("GetCursorFigures");
            return figuresFault();
        case 4:
            m_name = QStringLiteral("KeepAsReference");
            m_drew = true;
            m_p->KeepAsReference();
            keptNow();
            return {};
        case 5:
            m_name = QStringLiteral("ClearReference");
            m_drew = true;
            m_p->ClearReference();
            m_reference = PlotixReference();
            return {};
        case 6: return picture(in);
        case 8: return fitReference();
        default: return cursorCommand(in);
        }
    }

    // The fit only grows the scales, and at the overview they then reach
    // every kept record's whole part (the auto-range grows to 1.2 times it,
    // rounded up to tens or hundreds in single precision), as far as the
    // range limit allows.
    QString fitReference()
    {
        m_name = QStringLiteral("FitReference");
        const PlotixState &s = st();
        const int level = s.m_nZoom;
        float before[kPlotChannels];
        for (int c = 0; c < kPlotChannels; ++c)
            before[c] = s.m_fYMax[c][level];
        m_p->FitReference();
        for (int c = 0; c < kPlotChannels; ++c) {
            if (s.m_fYMax[c][level] < before[c])
                return QStringLiteral("channel %1's scale shrank from %2 to %3").arg(c + 1).arg(before[c]).arg(s.m_fYMax[c][level]);
            if (level != 0)
                continue;
            for (const tagMyPoint &pt : m_reference.pts[c]) {
                const double need = std::isfinite(pt.y) ? std::fabs(std::trunc(double(pt.y))) : 0.0;
                if (need <= double(kRangeLimit) && double(s.m_fYMax[c][0]) < need)
                    return QStringLiteral("channel %1 reaches %2 after the fit, the kept %3 does not fit")
                        .arg(c + 1).arg(s.m_fYMax[c][0]).arg(pt.y);
            }
        }
        return {};
    }

    // A window and scale on which a position's float rounding is far below
    // half a pixel.
    bool everydayScale()
    {
        const PlotixState &s = st();
        const float lo = s.m_fXMin[s.m_nZoom], hi = s.m_fXMax[s.m_nZoom], per = s.m_fXPerPixel;
        return std::fabs(lo) <= 1.0e4f && std::fabs(hi) <= 1.0e4f && per >= 0.05f && per <= 1.0e3f;
    }

    static bool sameCursors(const CursorState &a, const CursorState &b)
    {
        for (int k = 0; k < 2; ++k)
            if (!sameBits(a.x[k], b.x[k]) || a.shown[k] != b.shown[k] || a.placed[k] != b.placed[k])
                return false;
        return true;
    }

    // What KeepAsReference keeps: the records of the channels drawn now.
    void keptNow()
    {
        m_reference = PlotixReference();
        for (int c = 0; c < kPlotChannels; ++c)
            if (st().isDrawn(c))
                m_reference.pts[c].assign(st().m_pPoints[c].get(), st().m_pPoints[c].get() + m_points);
    }

    QString picture(Input &in)
    {
        m_name = QStringLiteral("GetPicture(size)");
        m_drew = true;
        const QSize size(int(in.u8() % (kPictureSide + 1)), int(in.u8() % (kPictureSide + 1)));
        const QImage shown = m_p->GetPicture();
        const QImage img = m_p->GetPicture(size);
        if (size.isEmpty()) {
            // No size asked: the picture as shown.
            return img.size() == shown.size() ? QString() : QStringLiteral("an empty size gave another picture");
        }
        if (!shown.isNull() && img.size() != size)
            return QStringLiteral("a picture of %1 x %2 for %3 x %4")
                .arg(img.width())
                .arg(img.height())
                .arg(size.width())
                .arg(size.height());
        return {};
    }

    // The cursor and reference entries of the context menu, as the owner may
    // also send them.
    QString cursorCommand(Input &in)
    {
        m_name = QStringLiteral("cursor or reference command");
        m_drew = true;
        const unsigned id = 1030 + in.u8() % 4;
        const bool shownA = m_p->IsCursorShown(0), shownB = m_p->IsCursorShown(1);
        CPostedMessage m(kWmCommand, id, 0);
        QCoreApplication::sendEvent(m_p, &m);
        if (id == 1030 && m_p->IsCursorShown(0) == shownA)
            return QStringLiteral("the command did not toggle cursor A");
        if (id == 1031 && m_p->IsCursorShown(1) == shownB)
            return QStringLiteral("the command did not toggle cursor B");
        if (id >= 1032 && (m_p->IsCursorShown(0) != shownA || m_p->IsCursorShown(1) != shownB))
            return QStringLiteral("a reference command changed a cursor");
        if (id == 1032)
            keptNow();
        else if (id == 1033)
            m_reference = PlotixReference();
        return figuresFault();
    }

    // The figures of every channel between the cursors: each one finite or
    // absent (NaN: no sample to give it), and the range figures ordered.
    QString figuresFault()
    {
        for (int ch = 0; ch <= kPlotChannels + 1; ++ch) {
            const PlotixFigures f = m_p->GetCursorFigures(ch);
            const bool hasRecords = ch >= 1 && ch <= kPlotChannels && st().m_pPoints[ch - 1] && m_points > 0;
            if (f.valid != hasRecords)
                return QStringLiteral("figures of channel %1 valid %2").arg(ch).arg(f.valid);
            if (!f.valid)
                continue;
            const float all[] = {f.valueA, f.valueB, f.dt, f.dValue, f.min, f.max, f.mean, f.rms};
            for (float v : all)
                if (std::isinf(v))
                    return QStringLiteral("figure %1 of channel %2").arg(v).arg(ch);
            if (f.count < 0 || f.count > m_points)
                return QStringLiteral("%1 records between the cursors of channel %2").arg(f.count).arg(ch);
            if (f.count == 0) {
                if (f.min != 0 || f.max != 0 || f.mean != 0 || f.rms != 0)
                    return QStringLiteral("range figures of channel %1 without records").arg(ch);
                continue;
            }
            if (!(f.min <= f.mean && f.mean <= f.max))
                return QStringLiteral("channel %1: min %2, mean %3, max %4").arg(ch).arg(f.min).arg(f.mean).arg(f.max);
            if (!(f.rms >= std::fabs(f.mean)))
                return QStringLiteral("channel %1: RMS %2 below |mean| %3").arg(ch).arg(f.rms).arg(f.mean);
        }
        return {};
    }

    // After every call: the cursors stand at finite positions within the
    // plot's value limits, and the shown records lie inside the storage.
    QString cursorFault()
    {
        for (int k = 0; k < 2; ++k) {
            const float x = m_p->GetCursorPosition(k);
            if (!std::isfinite(x) || std::fabs(x) > kRangeLimit)
                return QStringLiteral("cursor %1 at %2").arg(k).arg(x);
        }
        const int first = m_p->ShownFirstPoint(), count = m_p->ShownPointCount();
        if (first < 0 || count < 0 || qint64(first) + count > m_points || (count == 0 && first != 0))
            return QStringLiteral("shown records %1 + %2 of %3").arg(first).arg(count).arg(m_points);
        return {};
    }

    // The reference run changes only when kept or cleared.
    QString referenceFault()
    {
        const PlotixReference &ref = d().reference;
        for (int c = 0; c < kPlotChannels; ++c) {
            const std::vector<tagMyPoint> &got = ref.pts[c], &want = m_reference.pts[c];
            if (got.size() != want.size() ||
                (!got.empty() && std::memcmp(got.data(), want.data(), got.size() * sizeof(tagMyPoint)) != 0))
                return QStringLiteral("reference of channel %1 is not the run kept").arg(c + 1);
        }
        if (m_p->HasReference() != !m_reference.empty())
            return QStringLiteral("HasReference() %1").arg(m_p->HasReference());
        return {};
    }

    QString colorCommand(Input &in)
    {
        m_name = QStringLiteral("colour command");
        m_drew = true;
        const unsigned id = 1024 + in.u8() % 7; // 1025..1029 and one beyond each end
        const std::uint32_t rgb = in.u32();
        m_colorAnswer = (rgb >> 24) & 1 ? std::nullopt : std::optional<QColor>(QColor::fromRgb(rgb & 0xFFFFFF));
        CPostedMessage m(kWmCommand, id, 0);
        QCoreApplication::sendEvent(m_p, &m);
        if (id >= 1026 && id <= 1029 && m_colorAnswer) {
            const QRgb want = m_colorAnswer->rgb();
            if (st().m_crChannel[id - 1026] != want)
                return QStringLiteral("the channel did not take its colour");
            m_colors.push_back({id - 1025, colorRef(want)});
        }
        if (id == 1025 && m_colorAnswer && st().m_crPlotBack != m_colorAnswer->rgb())
            return QStringLiteral("the background did not take its colour");
        return {};
    }

    // What the plot posted to its owner matches what was done to it.
    QString postedFault()
    {
        for (const PostedRecord &r : m_sink.take(WM_NCLBUTTONDOWN)) {
            if (r.wParam != HTCAPTION || r.lParam != 0)
                return QStringLiteral("a caption notice with other parameters");
            if (--m_releases < 0)
                return QStringLiteral("a caption notice without a release");
        }
        if (m_releases != 0)
            return QStringLiteral("a release without its caption notice");
        std::vector<PostedRecord> colors = m_sink.take(WM_CHANNEL_COLOR);
        if (colors.size() != m_colors.size())
            return QStringLiteral("%1 colour notices for %2 colours").arg(colors.size()).arg(m_colors.size());
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (colors[i].wParam != m_colors[i].first || colors[i].lParam != m_colors[i].second)
                return QStringLiteral("a colour notice for another channel or colour");
        m_colors.clear();
        if (!m_sink.posted.empty())
            return QStringLiteral("a notice of message %1").arg(m_sink.posted.front().msg);
        return {};
    }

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

} // namespace

QString playPlotixCalls(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    Player player;
    return player.play(in);
}
