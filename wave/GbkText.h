#pragma once
// GBK, the code page in which wave files are written on every installation of
// the drive tools, so that they open in any of them and in a spreadsheet.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace gbktext {

// A character GBK cannot hold becomes '?'.
QByteArray toGbk(QStringView text);
// A byte sequence that is no GBK character becomes U+FFFD.
QString fromGbk(QByteArrayView bytes);
// Text of a file that may be GBK or UTF-8: valid UTF-8 is read as UTF-8
// (pure ASCII is the same in both), anything else as GBK.
QString fromGbkOrUtf8(QByteArrayView bytes);

} // namespace gbktext
