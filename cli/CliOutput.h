#pragma once
// Where axtune-cli writes: results to stdout, messages to stderr, progress to
// stderr only when it is a terminal (a script's log stays clean).

#include <QByteArray>
#include <QString>

namespace cli {

void out(const QString &line);       // one line of result, UTF-8, to stdout
void outBytes(const QByteArray &b);  // bytes as they are, to stdout
void warn(const QString &line);      // "axtune-cli: " + line, to stderr
void progress(const QString &text);  // a status line redrawn in place, terminals only
void progressDone();                 // ends the status line

} // namespace cli
