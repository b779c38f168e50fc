#pragma once
// A wave file read a line at a time, from a file, a pipe or memory: a reader
// that needs only the first lines reads no further (a pipe written slowly is
// not waited for to its end), and one that goes through every line holds no
// more than the line at hand. The header and the data lines are read by the
// same rules as wavefile::parse.

#include "wave/WaveFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

namespace wavefile {

// Fills up to size bytes at data; returns how many, 0 at the end of the
// bytes, or minus the errno of a failed read.
using ByteSource = std::function<qint64(char *data, qint64 size)>;

// read(2) on a file descriptor the caller keeps open: from a pipe, what has
// arrived so far.
ByteSource fdSource(int fd);

class WaveStream {
public:
    explicit WaveStream(ByteSource source);

    // Reads the first nine lines and checks them as parse does (false with
    // the user's message); fills every field of out but the rows.
    bool readHeader(Content &out, QString *error);
    // The header's lines as the file has them, line ends included.
    const std::vector<QByteArray> &headerLines() const { return m_header; }
    // Whether the file's text is UTF-8 (else GBK), as its header tells.
    bool utf8() const { return m_utf8; }

    // The next line after the header as the file has it, with its line end
    // ('\n'; the last line of a file may have none), empty lines included.
    // The view holds until the next call. False at the end, or when a read
    // failed (readError() then gives its errno).
    bool nextLine(QByteArrayView &line);
    // The next data line that is not empty, as parse reads it.
    bool nextRow(Row &row);
    int readError() const { return m_errno; }

    // A line without its line end (LF, or CR LF).
    static std::string_view withoutLineEnd(QByteArrayView line);

private:
    ByteSource m_source;
    QByteArray m_buffer;
    qsizetype m_begin = 0, m_end = 0; // the bytes not yet handed out
    bool m_atEnd = false;
    int m_errno = 0;
    std::vector<QByteArray> m_header;
    bool m_utf8 = false;
};

} // namespace wavefile
