/*
 * Decodes bytes into calls on one Plotix widget and judges the widget's state after each of them.
 * The loop in play() lets step() read an operation and its arguments from the Input, make the call
 * and test what that call promises, then runs the checks common to all calls. The player keeps its
 * own expectations beside the widget, such as m_points and m_reference, and a step that changes
 * the widget must update them before it returns. An empty QString means no fault throughout, so
 * the first non-empty one ends the run.
 */
#include "PlotixCalls.h"

#include "PlotixCallsPlayer.h"

namespace plotixcalls {

// The dialog and string hooks are set through static functions, not on this widget, and two of the
// dialog lambdas capture this. The destructor therefore has to replace them before the Player is
// gone.
Player::Player() : m_p(new Plotix(&m_sink))
{
    m_p->resize(820, 360);
    m_sink.resize(820, 360);
    // A message box is only recorded here, so nothing waits for a user; play() treats any text
    // still in m_boxes after a step as a fault.
    Plotix::setDialogs({[this](QWidget *, const QString &text, const QString &, QMessageBox::Icon) {
                            m_boxes.push_back(text);
                        },
                        [this](QWidget *, const QColor &) { return m_colorAnswer; },
                        // No file is ever chosen: the calls write nothing.
                        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); },
                        [](QWidget *, const QSize &) -> std::optional<QSize> { return std::nullopt; }});
    Plotix::setStringTable([](unsigned id) { return QStringLiteral("text %1").arg(id); });
}

Player::~Player()
{
    // Drops the lambdas that hold this, so no later dialog can reach a destroyed Player.
    Plotix::setDialogs({});
    Plotix::setStringTable({});
}

// Runs until the call limit, the end of the input or the drawing budget, whichever comes first.
// The checks form a chain in which each runs only while fault is empty, so the message names the
// earliest failure and later checks don't work on a state already known to be broken.
QString Player::play(Input &in)
{
    for (int call = 0; call < kMaxCalls && !in.done() && m_drawn < kDrawnPixels; ++call) {
        // Both are reset for each call: a box or a drawing mark left from the previous call would
        // be charged to this one.
        m_boxes.clear();
        m_drew = false;
        QString fault = step(in);
        // A 400 x 300 grid adds 120000 to the budget, while a 100 x 100 one adds 65536 instead of
        // 10000. The product is taken in 64 bits so that it can't overflow an int.
        if (m_drew) // what a drawing call costs, counted at least as a small layer
            m_drawn += std::max<qint64>(qint64(d().grid.width()) * d().grid.height(), 1 << 16);
        // A step that expects a box has to remove it with takeBox(), otherwise it is reported
        // here.
        if (fault.isEmpty() && !m_boxes.empty())
            fault = QStringLiteral("a message box nobody asked for: ") + m_boxes.front();
        if (fault.isEmpty())
            fault = plotix_invariants::violation(d());
        // m_points is the player's own count, so this catches a call that changes the number of
        // records without being asked to.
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

// Succeeds only for exactly one box with exactly this text, and then removes it so that play()
// doesn't report it. On failure the boxes stay as they are.
bool Player::takeBox(const QString &text)
{
    if (m_boxes.size() != 1 || m_boxes.front() != text)
        return false;
    m_boxes.clear();
    return true;
}

// Cursor operations own a fixed range of byte values, tested first; the other bytes are taken
// modulo 24, so 50 outside that range means operation 2, SetXRange. Remainder 23 has no case of
// its own and lands in default, the mouse move. Each case sets m_name before calling, since play()
// puts it in the fault text.
QString Player::step(Input &in)
{
    const unsigned byte = in.u8();
    if (byte >= kCursorOpsFirst && byte < kCursorOpsFirst + kCursorOps)
        return cursorStep(in, byte - kCursorOpsFirst);
    const unsigned op = byte % 24;
    switch (op) {
    case 0: {
        m_name = QStringLiteral("ShowScreanRect(four numbers)");
        // Separate declarators are evaluated from left to right, which ties each coordinate to its
        // place in the input. Reads written as arguments of the call would have no fixed order.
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
            // Bytes below 64 give type 0, those from 64 to 191 are the type themselves, and higher
            // ones take it from the next 16 bits. Byte 70 thus gives 70, and byte 200 consumes two
            // more bytes.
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
        // sendEvent delivers before it returns, so the message can live on the stack and its
        // effects are there for the checks.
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
        // All four texts are read before the choice, so both branches leave the input at the same
        // position.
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

QString Player::setRange(Input &in)
{
    m_name = QStringLiteral("SetRangeCHN");
    const unsigned ch = in.u8() % 4;
    const float min = in.real(), max = in.real();
    switch (ch) {
    // Only the first channel's setter takes a third number. It is read in this branch alone, so
    // for the other channels those bytes remain for the next operation.
    case 0: m_p->SetRangeCHN1(min, max, in.real()); break;
    case 1: m_p->SetRangeCHN2(min, max); break;
    case 2: m_p->SetRangeCHN3(min, max); break;
    default: m_p->SetRangeCHN4(min, max); break;
    }
    return {};
}

// Expects storage exactly for the channels whose type is not 0, with record i holding {i, 0}.
QString Player::createDrawBuffer(Input &in)
{
    m_name = QStringLiteral("CreateDrawBuffer");
    // An odd byte allows any count up to 65535, an even one keeps it within 0 to 1200. Zero is a
    // valid count and must succeed too.
    const std::uint16_t n = (in.u8() & 1) ? in.u16() : in.u16() % 1201;
    if (m_p->CreateDrawBuffer(n) != 1)
        return QStringLiteral("CreateDrawBuffer(%1) failed").arg(n);
    // Set only once the call has succeeded; the later loops and checks use it as the length of
    // every channel.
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

// Clearing also zeroes x, unlike a new buffer, where x is the index. Channels without storage are
// skipped.
QString Player::clearedFault()
{
    for (int c = 0; c < kPlotChannels; ++c)
        if (const tagMyPoint *p = st().m_pPoints[c].get())
            for (int i = 0; i < m_points; ++i)
                if (p[i].x != 0 || !sameBits(p[i].y, 0.0f))
                    return QStringLiteral("record %1 of channel %2 not cleared").arg(i).arg(c + 1);
    return {};
}

QString Player::addValue(Input &in)
{
    m_name = QStringLiteral("AddValueToArraryCHN");
    const int ch = int(in.u8() % 4);
    // The odd branch aims at the edges: with 10 points it yields -1 to 10, one step outside at
    // both ends. The added 2 keeps the divisor above zero when there are no points.
    const int i = (in.u8() & 1) ? int(in.u16() % (m_points + 2u)) - 1 : in.whole();
    const float v = in.real();
    void (Plotix::*add[])(int, float) = {&Plotix::AddValueToArraryCHN1, &Plotix::AddValueToArraryCHN2,
                                         &Plotix::AddValueToArraryCHN3, &Plotix::AddValueToArraryCHN4};
    (m_p->*add[ch])(i, v);
    const tagMyPoint *p = st().m_pPoints[ch].get();
    // Only an index within the records has a promised result; for others the checks in play() must
    // still hold.
    if (p && i >= 0 && i < m_points && (p[i].x != i || !sameBits(p[i].y, v)))
        return QStringLiteral("record %1 does not hold the value").arg(i);
    return {};
}

// A ch of -1 selects the separate head function, which is checked on channel 1 like its realtime
// counterpart.
QString Player::addRealtime(Input &in, int ch)
{
    m_name = ch < 0 ? QStringLiteral("AddValueToArraryHeadCHN1") : QStringLiteral("AddRealtimeValueToCHN");
    const float v = in.real();
    const int c = std::max(ch, 0);
    const tagMyPoint *p = st().m_pPoints[c].get();
    // The old head must be saved before the call, which moves it to place 1. Adding 9 to values 5,
    // 3 has to give 9, 5.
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
    // The values move along but x does not: every record keeps its own index.
    for (int i = 0; i < m_points; ++i)
        if (p[i].x != i)
            return QStringLiteral("record %1 does not hold its index").arg(i);
    return {};
}

QString Player::fillChannel(Input &in)
{
    m_name = QStringLiteral("AddValueToArrary (whole channel)");
    const int ch = int(in.u8() % 4);
    const float a = in.real(), b = in.real();
    // The period is 1 to 256. With a = 1, b = 2 and period 3 the channel gets 1, 3, 5, 1, 3, 5 and
    // so on; period 1 gives a constant line for finite a and b.
    const int period = 1 + in.u8();
    void (Plotix::*add[])(int, float) = {&Plotix::AddValueToArraryCHN1, &Plotix::AddValueToArraryCHN2,
                                         &Plotix::AddValueToArraryCHN3, &Plotix::AddValueToArraryCHN4};
    for (int i = 0; i < m_points; ++i)
        (m_p->*add[ch])(i, a + b * float(i % period));
    return {};
}

// The call must return n even when fewer records exist to be copied. With n = 5 and 3 points,
// records 0 to 2 match the source and 3 to 5 still hold the sentinel.
QString Player::copyListPoints(Input &in)
{
    m_name = QStringLiteral("CopyListPoints");
    const std::uint16_t n = (in.u8() & 1) ? in.u16() : m_points;
    const std::uint8_t given = in.u8(); // which destinations are passed
    const tagMyPoint sentinel{-7, -7.0f};
    std::vector<tagMyPoint> dst[kPlotChannels];
    tagMyPoint *ptr[kPlotChannels] = {};
    for (int c = 0; c < kPlotChannels; ++c)
        if (given >> c & 1) {
            // The one record beyond n shows a write past the end, and it keeps data() usable when
            // n is 0.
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
            // A channel without storage must leave its whole destination untouched, so the
            // sentinel is expected throughout.
            const tagMyPoint &want = src && i < copied ? src[i] : sentinel;
            // Bytes are compared because a NaN value would not equal itself under ==.
            if (std::memcmp(&r, &want, sizeof r) != 0)
                return QStringLiteral("channel %1, record %2 of the copy").arg(c + 1).arg(i);
        }
    }
    return {};
}

} // namespace plotixcalls

// Each run gets its own Player, and leaving this function destroys it, which resets the static
// hooks for whatever runs next.
QString playPlotixCalls(const std::uint8_t *data, std::size_t size)
{
    plotixcalls::Input in(data, size);
    plotixcalls::Player player;
    return player.play(in);
}
