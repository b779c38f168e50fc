#pragma once
// The text encoding of the shell axtune-cli runs in: its arguments arrive and
// its output leaves in the locale's character set (GBK in a zh_CN.GBK
// locale, UTF-8 in most), not always UTF-8 as Qt takes them by default.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli {

// The character set a locale name carries ("zh_CN.GBK@x" -> "GBK"); empty
// for a name without one.
QByteArray codesetOfLocaleName(const QByteArray &name);

// The character set of this process's locale: what the C library reports
// for the environment's locale, or the name's own when the locale is not
// installed. UTF-8 for the C locale (plain ASCII), as the program wrote so far.
QByteArray localeCodeset();

// Text from and to bytes of a character set; a set Qt cannot convert is
// taken as UTF-8.
QString decodeText(const QByteArray &bytes, const QByteArray &codeset);
QByteArray encodeText(const QString &text, const QByteArray &codeset);

// The program's arguments (without its name) in the locale's character set.
QStringList localeArguments(int argc, char **argv);

// A text in the locale's character set, for stdout and stderr.
QByteArray localeBytes(const QString &text);

} // namespace cli
