#pragma once
// The settings file Settings/Setting.ini: reading one value as the text that
// stands in the file, and writing values through QSettings.
//
// QSettings is kept for writing, but not for reading: it reads a value as
// typed Qt data ("@Variant(...)", "@ByteArray(...)", backslash escapes,
// comma lists, a quote left open running over the following lines) and
// answers from a per-process copy of the file that it may not re-read when
// the file changes within one timestamp tick at the same size. The
// connection dialog wants the plain text of each of its four keys.

#include <QList>
#include <QString>

class QIODevice;

#include <utility>

namespace settingsfile {

// The value of key in section of the INI file at path: the text after the
// first "=" of the key's line, blanks around it removed and one pair of
// enclosing quotes (double or single) taken off; the first line of the key
// counts; a byte order mark before the first line is skipped. Section and
// key names compare with their case, as QSettings writes them. def when the
// file, the section or the key is missing.
QString readValue(const QString &path, const QString &section, const QString &key,
                  const QString &def);
// The same, from the INI text that in (open for reading) gives from where it
// stands; reads up to the key's line.
QString readValue(QIODevice &in, const QString &section, const QString &key,
                  const QString &def);

// The entry of a list of count entries that a stored index selects: the
// value's first five characters as a decimal number; an index that names no
// entry selects the first, and -1 means no selection when the list is empty.
int entryIndex(const QString &value, int count);

// Writes each (key, value) into section of the INI file at path, keeping
// the rest of the file. Only into a folder that exists: the program never
// creates the Settings folder. False when nothing or not all was written.
bool writeValues(const QString &path, const QString &section,
                 const QList<std::pair<QString, QString>> &values);

} // namespace settingsfile
