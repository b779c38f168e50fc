/*
 * Looks names up in kSignals by exact match and sorts them untranslated, so list order and stored
 * names do not follow the display language.
 */
#include "wave/ChannelSignals.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace channelsignals {

QStringList templateNames()
{
    QStringList names;
    for (const ChannelSignal &s : kSignals)
        names << QString::fromUtf8(s.name);
    return names;
}

QStringList sortedNames()
{
    QStringList names = templateNames();
    // The fixed locale keeps positions independent of the user's own; callers select entries by
    // index.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) {
                         return collator.compare(a, b) < 0;
                     });
    return names;
}

std::uint16_t typeCode(const QString &name)
{
    for (const ChannelSignal &s : kSignals)
        if (name == QString::fromUtf8(s.name))
            return s.code;
    // The no-signal entry also has code 0, so an unknown name looks the same to callers.
    return 0;
}

QString shownName(const QString &name)
{
    for (const ChannelSignal &s : kSignals)
        if (name == QString::fromUtf8(s.name))
            return QCoreApplication::translate("ChannelSignals", s.name);
    return name;
}

} // namespace channelsignals
