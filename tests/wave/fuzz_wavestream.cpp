// Any bytes as a wave file read a line at a time, handed over in pieces of
// the sizes the input's first byte picks (a pipe delivers what has arrived):
// the stream takes and refuses what parse does, with the same header, the
// same rows in the same order, bit for bit, and header lines that are the
// file's own first lines.
#include "wave/WaveFile.h"
#include "wave/WaveStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 piece = 1 + (data[0] & 0x3F) * (data[0] & 0x40 ? 4099 : 1);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    wavefile::Content whole;
    QString wholeError;
    const bool taken = wavefile::parse(bytes, whole, &wholeError);

    qsizetype at = 0;
    wavefile::WaveStream stream([&](char *dst, qint64 room) -> qint64 {
        const qint64 n = std::min({piece, room, qint64(bytes.size() - at)});
        std::memcpy(dst, bytes.data() + at, size_t(n));
        at += qsizetype(n);
        return n;
    });
    wavefile::Content header;
    QString streamError;
    check(stream.readHeader(header, &streamError) == taken);
    if (!taken) {
        check(streamError == wholeError);
        return 0;
    }
    check(header.interval == whole.interval && header.screenPoints == whole.screenPoints &&
          header.realPoints == whole.realPoints && header.names == whole.names);
    QByteArray headerBytes;
    for (const QByteArray &line : stream.headerLines())
        headerBytes += line;
    check(bytes.startsWith(headerBytes));
    size_t k = 0;
    wavefile::Row row;
    while (stream.nextRow(row)) {
        check(k < whole.rows.size());
        check(std::memcmp(&row, &whole.rows[k], sizeof row) == 0);
        ++k;
    }
    check(k == whole.rows.size() && stream.readError() == 0);
    return 0;
}
