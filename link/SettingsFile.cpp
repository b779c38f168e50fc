#include "link/SettingsFile.h"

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
    bool inSection = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed() == section;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0 || line.left(eq).trimmed() != key)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return def;
}

bool writeValues(const QString &path, const QString &section,
                 const QList<std::pair<QString, QString>> &values)
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    QSettings ini(path, QSettings::IniFormat);
    for (const auto &[key, value] : values)
        ini.setValue(section + u'/' + key, value);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace settingsfile
