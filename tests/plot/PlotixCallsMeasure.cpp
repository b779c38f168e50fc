// The player's cursor, reference, picture and spectrum calls and their checks.

#include "PlotixCallsPlayer.h"
#include "plot/PlotixSpectrum.h"

namespace plotixcalls {

// Takes the operation number already reduced by kCursorOpsFirst. Number 7 has no case and goes to
// cursorCommand() by default.
QString Player::cursorStep(Input &in, unsigned op)
{
    switch (op) {
    case 0: {
        m_name = QStringLiteral("SetCursorPosition");
        const int k = int(in.u8() % 4) - 1; // -1 and 2 are no cursor
        const float x = in.real();
        // A copy taken before the call, since an index that names no cursor must leave both
        // cursors exactly as they were.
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
        // Only a cursor that already had a place must keep it; one shown for the first time may be
        // given a position by the call.
        if (before.placed[k] && !sameBits(d().cursors.x[k], before.x[k]))
            return QStringLiteral("cursor %1 moved by showing it").arg(k);
        return figuresFault();
    }
    case 2: {
        // Ctrl places A (Shift too or not), Shift alone B; a drag moves
        // it, and no zoom comes of it.
        m_name = QStringLiteral("cursor click or drag");
        // One byte chooses both modifiers and length: the remainder by 3 picks the keys, and the
        // bits above the lowest two give 0 to 2 moves. For 7 that is Shift with one move.
        const std::uint8_t how = in.u8();
        const Qt::KeyboardModifiers mods = how % 3 == 0   ? Qt::ControlModifier
                                           : how % 3 == 1 ? Qt::ShiftModifier
                                                          : Qt::ControlModifier | Qt::ShiftModifier;
        const QPoint a = point(in);
        std::vector<QPoint> moves;
        for (int n = (how >> 2) % 3; n > 0; --n)
            moves.push_back(point(in));
        // The button is released where the last move ended, so the release brings no position of
        // its own.
        const QPoint release = moves.empty() ? a : moves.back();
        // Taken before the gesture, as the checks below depend on the view the click met. Outside
        // the plot area or in the spectrum view no cursor is demanded, and only the figures are
        // checked.
        const bool inside = st().m_rcPlot.contains(a) && !m_p->IsSpectrumShown();
        const int L = st().m_nZoom;
        if (QString fault = mouseRound(a, moves, release, mods); !fault.isEmpty())
            return fault;
        if (inside) {
            // Control wins when both keys are held, so cursor 1 belongs to Shift alone.
            const int k = (mods & Qt::ControlModifier) ? 0 : 1;
            if (!m_p->IsCursorShown(k))
                return QStringLiteral("cursor %1 not shown after its click").arg(k);
            if (st().m_nZoom != L)
                return QStringLiteral("a cursor drag zoomed to level %1").arg(st().m_nZoom);
            // On an everyday scale the line stands in the column of the
            // click or of the last move, held to the plot area.
            const PlotRect &plot = st().m_rcPlot;
            // With a plot area from 60 to 800, a drag released at 900 must leave the line at 799.
            // The bounds are in order here because the area contains the click, as std::clamp
            // requires.
            const int want = moves.empty() ? a.x() : std::clamp(release.x(), plot.left, plot.right - 1);
            if (everydayScale()) {
                const std::optional<int> col = cursorColumn(st(), m_p->GetCursorPosition(k));
                // An empty column differs from any number, so a cursor that maps to no column is a
                // fault as well, shown as -1.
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
        // Must follow the call directly, while the records are still those the plot has just kept.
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
    case 9: return spectrumCommand();
    default: return cursorCommand(in);
    }
}

// At every zoom level the current scale may grow but not shrink. At level 0 it must also reach the
// kept values, judged by the player's own copy in m_reference rather than the plot's.
QString Player::fitReference()
{
    m_name = QStringLiteral("FitReference");
    // A reference, so the reads after FitReference() see the new scale; before[] holds the old one
    // by value.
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
            // The fraction is dropped, so a kept -12.6 asks for a scale of at least 12. Values
            // that are not finite ask for nothing, and those above kRangeLimit are left out of the
            // demand.
            const double need = std::isfinite(pt.y) ? std::fabs(std::trunc(double(pt.y))) : 0.0;
            if (need <= double(kRangeLimit) && double(s.m_fYMax[c][0]) < need)
                return QStringLiteral("channel %1 reaches %2 after the fit, the kept %3 does not fit")
                    .arg(c + 1).arg(s.m_fYMax[c][0]).arg(pt.y);
        }
    }
    return {};
}

// Limits the exact column check to ends within 10000 of zero and 0.05 to 1000 units a pixel, where
// float rounding is small beside a pixel. A NaN fails the comparisons and gives false.
bool Player::everydayScale()
{
    const PlotixState &s = st();
    const float lo = s.m_fXMin[s.m_nZoom], hi = s.m_fXMax[s.m_nZoom], per = s.m_fXPerPixel;
    return std::fabs(lo) <= 1.0e4f && std::fabs(hi) <= 1.0e4f && per >= 0.05f && per <= 1.0e3f;
}

bool Player::sameCursors(const CursorState &a, const CursorState &b)
{
    for (int k = 0; k < 2; ++k)
        if (!sameBits(a.x[k], b.x[k]) || a.shown[k] != b.shown[k] || a.placed[k] != b.placed[k])
            return false;
    return true;
}

// Rebuilds the expected reference from the channels drawn now; the others become empty, even if
// they had a run before. Relies on isDrawn() being true only for a channel with storage for
// m_points records.
void Player::keptNow()
{
    m_reference = PlotixReference();
    for (int c = 0; c < kPlotChannels; ++c)
        if (st().isDrawn(c))
            m_reference.pts[c].assign(st().m_pPoints[c].get(), st().m_pPoints[c].get() + m_points);
}

QString Player::picture(Input &in)
{
    m_name = QStringLiteral("GetPicture(size)");
    m_drew = true;
    // Sides run from 0 to kPictureSide, both included, and a single zero side already makes the
    // size empty.
    const QSize size(int(in.u8() % (kPictureSide + 1)), int(in.u8() % (kPictureSide + 1)));
    const QImage shown = m_p->GetPicture();
    const QImage img = m_p->GetPicture(size);
    if (size.isEmpty()) {
        // No size asked: the picture as shown.
        return img.size() == shown.size() ? QString() : QStringLiteral("an empty size gave another picture");
    }
    // When the shown picture is null there is nothing to scale, so no size is demanded then.
    if (!shown.isNull() && img.size() != size)
        return QStringLiteral("a picture of %1 x %2 for %3 x %4")
            .arg(img.width())
            .arg(img.height())
            .arg(size.width())
            .arg(size.height());
    return {};
}

// Sends one of four command ids: 1030 and 1031 must toggle cursor A and B, 1032 keeps a reference
// and 1033 clears it. The last two must leave both cursors' visibility alone.
QString Player::cursorCommand(Input &in)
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
    // The expected copy follows the command here, or referenceFault() would report the plot's
    // correct change as a fault.
    if (id == 1032)
        keptNow();
    else if (id == 1033)
        m_reference = PlotixReference();
    return figuresFault();
}

QString Player::figuresFault()
{
    // Channels count from 1 in this call, so 0 and kPlotChannels + 1 are tried on purpose and must
    // come back as not valid.
    for (int ch = 0; ch <= kPlotChannels + 1; ++ch) {
        const PlotixFigures f = m_p->GetCursorFigures(ch);
        // The bounds are tested first, which keeps ch - 1 from indexing outside the array.
        const bool hasRecords = ch >= 1 && ch <= kPlotChannels && st().m_pPoints[ch - 1] && m_points > 0;
        if (f.valid != hasRecords)
            return QStringLiteral("figures of channel %1 valid %2").arg(ch).arg(f.valid);
        if (!f.valid)
            continue;
        const float all[] = {f.valueA, f.valueB, f.dt, f.dValue, f.min, f.max, f.mean, f.rms};
        // Only infinities are rejected here. A NaN in the range figures is caught further down,
        // because it differs from 0 and fails the negated comparisons.
        for (float v : all)
            if (std::isinf(v))
                return QStringLiteral("figure %1 of channel %2").arg(v).arg(ch);
        if (f.count < 0 || f.count > m_points)
            return QStringLiteral("%1 records between the cursors of channel %2").arg(f.count).arg(ch);
        // No records between the cursors is a normal result; the range figures must then be plain
        // zeros, and the order checks don't apply.
        if (f.count == 0) {
            if (f.min != 0 || f.max != 0 || f.mean != 0 || f.rms != 0)
                return QStringLiteral("range figures of channel %1 without records").arg(ch);
            continue;
        }
        if (!(f.min <= f.mean && f.mean <= f.max))
            return QStringLiteral("channel %1: min %2, mean %3, max %4").arg(ch).arg(f.min).arg(f.mean).arg(f.max);
        // The root mean square can't lie below the size of the mean: values 1 and 3 have mean 2
        // and RMS about 2.24.
        if (!(f.rms >= std::fabs(f.mean)))
            return QStringLiteral("channel %1: RMS %2 below |mean| %3").arg(ch).arg(f.rms).arg(f.mean);
    }
    return {};
}

// Checks both cursors whether shown or not, as a hidden one keeps a position that may be shown
// again.
QString Player::cursorFault()
{
    for (int k = 0; k < 2; ++k) {
        const float x = m_p->GetCursorPosition(k);
        if (!std::isfinite(x) || std::fabs(x) > kRangeLimit)
            return QStringLiteral("cursor %1 at %2").arg(k).arg(x);
    }
    const int first = m_p->ShownFirstPoint(), count = m_p->ShownPointCount();
    // The sum is taken in 64 bits so that large values can't wrap past the test. With 10 records,
    // first 8 and count 3 make 11 and fail; an empty run must start at 0.
    if (first < 0 || count < 0 || qint64(first) + count > m_points || (count == 0 && first != 0))
        return QStringLiteral("shown records %1 + %2 of %3").arg(first).arg(count).arg(m_points);
    return {};
}

// Runs after every call, so it also finds an operation that alters the kept reference without
// being meant to. Sizes are compared first, which gives memcmp two runs of equal length, and bytes
// let NaN values match.
QString Player::referenceFault()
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

// Switching the view must flip the shown flag and nothing else the player can see of zoom and
// cursors. Everything to compare is copied before the command is sent.
QString Player::spectrumCommand()
{
    m_name = QStringLiteral("spectrum command");
    m_drew = true;
    const bool shown = m_p->IsSpectrumShown();
    const int L = st().m_nZoom;
    std::vector<LevelTables> before;
    // Levels 0 to the current one are saved; tables of deeper levels are not compared.
    for (int k = 0; k <= L; ++k)
        before.push_back(tablesOf(st(), k));
    const CursorState cursors = d().cursors;
    CPostedMessage m(kWmCommand, 1036, 0);
    QCoreApplication::sendEvent(m_p, &m);
    if (m_p->IsSpectrumShown() == shown)
        return QStringLiteral("the command did not switch the spectrum");
    if (st().m_nZoom != L)
        return QStringLiteral("the spectrum switch moved the zoom level from %1 to %2").arg(L).arg(st().m_nZoom);
    for (int k = 0; k <= L; ++k)
        if (!(tablesOf(st(), k) == before[std::size_t(k)]))
            return QStringLiteral("the spectrum switch changed the tables of level %1").arg(k);
    if (!sameCursors(cursors, d().cursors))
        return QStringLiteral("the spectrum switch moved a cursor");
    return spectrumFault();
}

// In the time view no spectrum may be kept. In the spectrum view it must match the channels drawn
// now, one curve for each.
QString Player::spectrumFault()
{
    if (!m_p->IsSpectrumShown())
        return d().spectrum ? QStringLiteral("a spectrum kept in the time view") : QString();
    const SpectrumView &v = *d().spectrum;
    if (!std::isfinite(v.sampleRate) || v.sampleRate < 0)
        return QStringLiteral("sample rate %1").arg(v.sampleRate);
    std::size_t want = 0;
    // isDrawn() adds 1 or 0, so want becomes the number of drawn channels.
    for (int c = 0; c < kPlotChannels; ++c)
        want += st().isDrawn(c);
    if (v.curves.size() != want)
        return QStringLiteral("%1 spectra for %2 drawn channels").arg(v.curves.size()).arg(want);
    // The legend may have more lines than channels, but not fewer.
    if (qsizetype(want) > v.legend.size())
        return QStringLiteral("%1 legend lines for %2 channels").arg(v.legend.size()).arg(want);
    for (const SpectrumCurve &c : v.curves) {
        if (!st().isDrawn(c.channel))
            return QStringLiteral("a spectrum of channel %1, which is not drawn").arg(c.channel + 1);
        // An empty spectrum and a segment length of 0 must go together, and a segment can't be
        // longer than the run of records shown.
        if (c.spectrum.empty() != (c.spectrum.segmentLength == 0) ||
            c.spectrum.segmentLength > std::size_t(m_p->ShownPointCount()))
            return QStringLiteral("channel %1: %2 samples a segment of %3 shown").arg(c.channel + 1)
                .arg(c.spectrum.segmentLength).arg(m_p->ShownPointCount());
        for (double db : c.spectrum.levelDb)
            if (!std::isfinite(db))
                return QStringLiteral("channel %1: a level of %2").arg(c.channel + 1).arg(db);
        if (c.peaks.size() > kSpectrumPeaks)
            return QStringLiteral("channel %1: %2 peaks").arg(c.channel + 1).arg(c.peaks.size());
        for (const dsp::Peak &pk : c.peaks)
            if (!(pk.hz > 0 && pk.hz <= v.sampleRate / 2) || !std::isfinite(pk.levelDb))
                return QStringLiteral("channel %1: a peak at %2, %3 dB").arg(c.channel + 1).arg(pk.hz).arg(pk.levelDb);
    }
    return {};
}

} // namespace plotixcalls
