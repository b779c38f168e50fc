/*
 * Reading scans the INI text line by line and stops at the first match, while writing goes through
 * QSettings. The path overload of readValue only opens the file; the QIODevice overload does the
 * parsing. No state is kept between calls.
 */
#include "link/SettingsFile.h"

#include "ui/DecimalText.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace settingsfile {

QString readValue(const QString &path, const QString &section, const QString &key,
                  const QString &def)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return def;
    return readValue(f, section, key, def);
}

QString readValue(QIODevice &in, const QString &section, const QString &key,
                  const QString &def)
{
    bool inSection = false;
    bool first = true;
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine()).trimmed();
        // An editor may have put a byte order mark before the first line.
        if (first && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        first = false;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // "[ A ]" matches section "A"; a header without "]" gives close = -1 and ends the
            // current section.
            inSection = close > 0 && line.mid(1, close - 1).trimmed() == section;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Without the eq test, left(-1) would return the whole line and a bare key would match.
        if (!inSection || eq < 0 || line.left(eq).trimmed() != key)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return def;
}

int entryIndex(const QString &value, int count)
{
    const int index = DecimalToInt(value.left(5)); // the rest is not read
    if (count <= 0)
        return -1;
    // With count 3, index 2 stays 2, while 3 gives 0.
    return index >= 0 && index < count ? index : 0;
}

bool writeValues(const QString &path, const QString &section,
                 const QList<std::pair<QString, QString>> &values)
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    QSettings ini(path, QSettings::IniFormat);
    for (const auto &[key, value] : values)
        ini.setValue(section + u'/' + key, value);
    // Writes now, so that status() covers the write; the destructor would do it after the result
    // is returned.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace settingsfile
