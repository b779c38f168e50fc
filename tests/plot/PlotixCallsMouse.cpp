// The player's mouse rounds and menu commands, and the check of what the
// plot posted to its owner.

#include "PlotixCallsPlayer.h"

namespace plotixcalls {

// One byte picks the kind of point: odd gives raw signed 16-bit coordinates, even a point near the
// plot. The braces fix the read order, x before y.
QPoint Player::point(Input &in)
{
    if (in.u8() & 1)
        return {std::int16_t(in.u16()), std::int16_t(in.u16())};
    const PlotRect &plot = st().m_rcPlot;
    // Clamping at 0 keeps the divisor at 41 or more, even for an empty or inverted plot. A width
    // of 100 gives offsets 0..140, so x runs from left - 20 to left + 120.
    const unsigned w = unsigned(std::max(plot.width(), 0)) + 41u;
    const unsigned h = unsigned(std::max(plot.height(), 0)) + 41u;
    return {plot.left - 20 + int(in.u16() % w), plot.top - 20 + int(in.u16() % h)};
}

QString Player::drag(Input &in)
{
    m_name = QStringLiteral("zoom drag");
    // Half the time the release falls exactly where the last move ended; otherwise it jumps to a
    // point of its own.
    const QPoint a = point(in), b = point(in), c = (in.u8() & 1) ? b : point(in);
    return mouseRound(a, {b}, c);
}

QString Player::click(Input &in)
{
    m_name = QStringLiteral("click");
    const QPoint a = point(in);
    return mouseRound(a, {}, a);
}

// Copies the state, sends the whole round, then compares; an empty text means every check passed.
// The modifiers go with the press only.
QString Player::mouseRound(QPoint press, std::vector<QPoint> moves, QPoint release,
                           Qt::KeyboardModifiers mods)
{
    m_drew = true;
    const int L = st().m_nZoom;
    const bool spectrum = m_p->IsSpectrumShown();
    const CursorState cursors = d().cursors;
    std::vector<LevelTables> before;
    for (int k = 0; k <= L; ++k)
        before.push_back(tablesOf(st(), k));
    sendMouse(m_p, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, mods);
    for (QPoint p : moves)
        sendMouse(m_p, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    sendMouse(m_p, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    // Counted before any check can return; postedFault() takes one off for each caption notice.
    ++m_releases;
    const int N = st().m_nZoom;
    if (N < L - 1 || N > L + 1 || (N == L + 1 && L == kMaxZoom))
        return QStringLiteral("zoom level %1 to %2").arg(L).arg(N);
    // The spectrum view keeps the hidden time view as it is.
    if (spectrum && (N != L || !sameCursors(cursors, d().cursors)))
        return QStringLiteral("a mouse round on the spectrum moved the time view");
    // Runs to the old level even after a step out, so the level just left must keep its tables bit
    // for bit.
    for (int k = 0; k <= L; ++k)
        if (!(tablesOf(st(), k) == before[std::size_t(k)]))
            return QStringLiteral("the tables of level %1 changed").arg(k);
    // takeBox() stands first so that it runs whether or not the level moved.
    if (takeBox(kLimitText) && N != L)
        return QStringLiteral("the limit message, yet the level moved");
    if (N == L + 1) {
        // The window keeps its direction (a caller may run it right to
        // left) and some width.
        const PlotixState &s = st();
        // v[0] and v[1] are the old window's XMin and XMax. From 1000..0, a new window of 600..200
        // passes and 200..600 fails.
        const bool rising = before[std::size_t(L)].v[1] > before[std::size_t(L)].v[0];
        if (s.m_fXMin[N] == s.m_fXMax[N] || (s.m_fXMax[N] > s.m_fXMin[N]) != rising)
            return QStringLiteral("zoomed window %1..%2").arg(s.m_fXMin[N]).arg(s.m_fXMax[N]);
        // The negated comparison also catches NaN, which a plain >= would let through.
        if (!(s.m_fRealStart[N] < s.m_fRealEnd[N]))
            return QStringLiteral("zoomed real range %1..%2").arg(s.m_fRealStart[N]).arg(s.m_fRealEnd[N]);
        if (!(s.m_fYMin[0][N] < s.m_fYMax[0][N]))
            return QStringLiteral("zoomed channel-1 range %1..%2").arg(s.m_fYMin[0][N]).arg(s.m_fYMax[0][N]);
    }
    return {};
}

QString Player::colorCommand(Input &in)
{
    m_name = QStringLiteral("colour command");
    m_drew = true;
    const unsigned id = 1024 + in.u8() % 7; // 1025..1029 and one beyond each end
    const std::uint32_t rgb = in.u32();
    // Set before the command goes out, since sendEvent() runs the handler before returning. Bit 24
    // means a cancelled dialog: 0x00FF8000 answers with red 255, green 128, blue 0, and 0x01FF8000
    // with nothing.
    m_colorAnswer = (rgb >> 24) & 1 ? std::nullopt : std::optional<QColor>(QColor::fromRgb(rgb & 0xFFFFFF));
    CPostedMessage m(kWmCommand, id, 0);
    QCoreApplication::sendEvent(m_p, &m);
    if (id >= 1026 && id <= 1029 && m_colorAnswer) {
        const QRgb want = m_colorAnswer->rgb();
        if (st().m_crChannel[id - 1026] != want)
            return QStringLiteral("the channel did not take its colour");
        // Command 1027 colours m_crChannel[1] and must be announced as channel 2, with red in the
        // lowest byte.
        m_colors.push_back({id - 1025, colorRef(want)});
    }
    // No notice is queued as expected here, so one sent for the background would fail the count in
    // postedFault().
    if (id == 1025 && m_colorAnswer && st().m_crPlotBack != m_colorAnswer->rgb())
        return QStringLiteral("the background did not take its colour");
    return {};
}

// take() first delivers pending posts, then removes the matching ones, so whatever remains after
// both calls is unexpected.
QString Player::postedFault()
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
    // Must precede the loop, which indexes both lists with one counter and expects the notices in
    // command order.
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

} // namespace plotixcalls
