/*
 * Reads a wave file line by line from a ByteSource, so the whole file need not be in memory.
 * nextLine serves lines from one buffer whose unread bytes are m_begin..m_end; readHeader has to
 * come first to use up the header lines, then nextRow parses one data line per call. A failed read
 * ends the lines just as the file's end does, and m_errno tells the two apart.
 */
#include "wave/WaveStream.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace wavefile {

namespace {
constexpr qsizetype kChunk = 64 * 1024;
} // namespace

ByteSource fdSource(int fd)
{
    // Gives the byte count, 0 at the end or the negated errno; an interrupted read is repeated.
    // The descriptor is not closed here and must stay open while the source is in use.
    return [fd](char *data, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, data, size_t(size));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return -qint64(errno);
        }
    };
}

WaveStream::WaveStream(ByteSource source) : m_source(std::move(source)) {}

std::string_view WaveStream::withoutLineEnd(QByteArrayView line)
{
    qsizetype n = line.size();
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    return std::string_view(line.data(), size_t(n));
}

// The view points into m_buffer and holds only until the next call, which may move or reallocate
// the bytes.
bool WaveStream::nextLine(QByteArrayView &line)
{
    qsizetype scanned = m_begin;
    for (;;) {
        const char *base = m_buffer.constData();
        if (const void *nl = std::memchr(base + scanned, '\n', size_t(m_end - scanned))) {
            const qsizetype stop = static_cast<const char *>(nl) - base + 1;
            line = QByteArrayView(base + m_begin, stop - m_begin);
            m_begin = stop;
            return true;
        }
        if (m_atEnd) {
            if (m_begin == m_end || m_errno)
                return false; // a line cut off by a failed read is not handed out
            // The last line may lack its line end.
            line = QByteArrayView(base + m_begin, m_end - m_begin);
            m_begin = m_end;
            return true;
        }
        // Keep the unfinished line at the front and make room for a chunk.
        const qsizetype kept = m_end - m_begin;
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(kept));
            m_begin = 0;
            m_end = kept;
        }
        if (m_buffer.size() - m_end < kChunk)
            m_buffer.resize(std::max(m_end + kChunk, m_buffer.size() * 2));
        // Only the new bytes are searched next; the kept ones hold no line feed.
        scanned = m_end;
        const qint64 n = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n > 0) {
            m_end += qsizetype(n);
        } else {
            m_atEnd = true;
            m_errno = n < 0 ? int(-n) : 0;
        }
    }
}

bool WaveStream::readHeader(Content &out, QString *error)
{
    m_header.clear();
    QByteArrayView line;
    // Copied because fetching the next line can invalidate the view.
    while (int(m_header.size()) < kHeaderLines && nextLine(line))
        m_header.emplace_back(line.toByteArray());
    if (m_errno) {
        if (error)
            *error = QStringLiteral("读取出错：%1").arg(QString::fromLocal8Bit(std::strerror(m_errno)));
        return false;
    }
    std::array<std::string_view, kHeaderLines> lines;
    for (size_t i = 0; i < m_header.size(); ++i)
        lines[i] = withoutLineEnd(m_header[i]);
    return parseHeader(lines, int(m_header.size()), out, error, &m_utf8);
}

// False leaves row unchanged and means either the end or a failed read.
bool WaveStream::nextRow(Row &row)
{
    QByteArrayView line;
    while (nextLine(line)) {
        const std::string_view text = withoutLineEnd(line);
        if (!text.empty()) {
            row = parseRow(text);
            return true;
        }
    }
    return false;
}

} // namespace wavefile
