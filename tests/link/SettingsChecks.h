#pragma once
// What the settings file's reader must make of any text, checked by the fuzz
// target on arbitrary input and by the tests on the inputs kept beside it:
// - a value is the default or text that stands in the file, on one line;
// - the first line of a key counts: a key line put before everything wins,
//   one put after everything changes nothing unless the key was missing;
// - a stored index always selects an entry of the list (none in an empty one),
//   and a plain number that names an entry selects that entry.

#include "link/SettingsFile.h"

#include <QBuffer>
#include <algorithm>
#include <QByteArray>
#include <QString>

namespace settingschecks {

inline QString valueOf(const QByteArray &content, const QString &key, const QString &def)
{
    QByteArray bytes = content;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return settingsfile::readValue(in, QStringLiteral("COMSetting"), key, def);
}

// Empty when every rule holds for content, else the first that failed.
inline QString check(const QByteArray &content)
{
    // The default is no text a file can give: a lone surrogate.
    const QString def = QString(QChar(0xDC00)) + QStringLiteral("default");
    const QString text = QString::fromUtf8(content);
    for (const char *name : {"DeviceType", "COM", "Baudrate", "DeviceNo"}) {
        const QString key = QLatin1String(name);
        const QString value = valueOf(content, key, def);
        if (value != def && !text.contains(value))
            return key + QStringLiteral(": the value is not text of the file");
        if (value.contains(u'\n'))
            return key + QStringLiteral(": the value runs over more than one line");
        const QByteArray line = "[COMSetting]\n" + key.toLatin1() + "=MARK\n";
        if (valueOf(line + content, key, def) != QStringLiteral("MARK"))
            return key + QStringLiteral(": a key line before everything does not count");
        const QString after = valueOf(content + "\n" + line, key, def);
        if (after != (value == def ? QStringLiteral("MARK") : value))
            return key + QStringLiteral(": a key line after everything changed the value");

        // Only the first five characters are read.
        const QString head = value.left(5);
        const bool digits = !head.isEmpty() && std::all_of(head.begin(), head.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        const int number = digits ? head.toInt() : -1;
        for (int count : {0, 1, 3, 99999, 100000}) {
            const int index = settingsfile::entryIndex(value, count);
            if (count == 0 ? index != -1 : (index < 0 || index >= count))
                return key + QStringLiteral(": index %1 in a list of %2").arg(index).arg(count);
            if (digits && number < count && index != number)
                return key + QStringLiteral(": %1 selects entry %2").arg(number).arg(index);
        }
    }
    return {};
}

} // namespace settingschecks
