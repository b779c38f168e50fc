#include "wave/CChannelSelector.h"

#include "ui/CColorComboBox.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "wave/ChannelSignals.h"

#include <QCheckBox>

CChannelSelector::CChannelSelector(QWidget *window, const std::array<Place, kChannels> &places, int visibleItems)
    : QWidget(window)
{
    const QFont f = window->font();
    // The pixels of each box and list as the window places them; the control
    // covers exactly those and puts them back at the same place within it.
    std::array<QRect, kChannels> boxAt, listAt;
    QRect covered;
    for (std::size_t ch = 0; ch < kChannels; ++ch) {
        boxAt[ch] = dlgunits::toPixels(f, places[ch].box);
        listAt[ch] = dlgunits::toPixels(f, places[ch].list);
        covered |= boxAt[ch] | listAt[ch];
    }
    setGeometry(covered);
    const QPoint origin = covered.topLeft();
    const QStringList names = channelsignals::sortedNames();
    for (std::size_t ch = 0; ch < kChannels; ++ch) {
        auto *box = new QCheckBox(QStringLiteral("CH%1").arg(ch + 1), this);
        box->setObjectName(idName(kFirstBoxId + 2 * int(ch)));
        box->setGeometry(boxAt[ch].translated(-origin));
        connect(box, &QCheckBox::clicked, this, [this, ch] { emit showClicked(int(ch)); });
        m_box[ch] = box;

        auto *list = new CColorComboBox(this);
        list->setObjectName(idName(kFirstListId + 2 * int(ch)));
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        if (visibleItems > 0)
            list->setMaxVisibleItems(visibleItems);
        // The sort style: in the collation order of the names themselves,
        // each shown in the windows' language.
        for (const QString &name : names)
            list->addItem(channelsignals::shownName(name), name);
        list->setGeometry(listAt[ch].translated(-origin));
        m_list[ch] = list;
    }
}

void CChannelSelector::setColors(const std::array<COLORREF, kChannels> &colors)
{
    for (int ch = 0; ch < kChannels; ++ch)
        setColor(ch, colors[std::size_t(ch)]);
}

void CChannelSelector::setColor(int channel, COLORREF color)
{
    list(channel)->SetBackColor(color);
    // The name on its channel's colour in black or white, whichever stands
    // out: black on red or blue reads as a dark smudge. Brightness as the
    // eye weighs the three primaries.
    const int brightness = (299 * int(color & 0xFF) + 587 * int((color >> 8) & 0xFF) + 114 * int((color >> 16) & 0xFF)) / 1000;
    list(channel)->SetForeColor(brightness < 128 ? colorref::rgb(255, 255, 255) : colorref::rgb(0, 0, 0));
}

void CChannelSelector::reset(const std::array<int, kChannels> &entries)
{
    for (std::size_t ch = 0; ch < kChannels; ++ch) {
        m_list[ch]->setCurrentIndex(entries[ch]);
        m_box[ch]->setChecked(true);
    }
}

QVariantMap CChannelSelector::choices() const
{
    QVariantMap m;
    for (int ch = 0; ch < kChannels; ++ch) {
        m.insert(QStringLiteral("entry%1").arg(ch), selected(ch));
        m.insert(QStringLiteral("shown%1").arg(ch), shown(ch));
    }
    return m;
}

void CChannelSelector::restore(const QVariantMap &choices)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        const QVariant entry = choices.value(QStringLiteral("entry%1").arg(ch));
        if (entry.isValid() && entry.toInt() >= 0 && entry.toInt() < list(ch)->count())
            list(ch)->setCurrentIndex(entry.toInt());
        const QVariant shownNow = choices.value(QStringLiteral("shown%1").arg(ch));
        if (shownNow.isValid())
            box(ch)->setChecked(shownNow.toBool());
    }
}

int CChannelSelector::selected(int channel) const { return list(channel)->currentIndex(); }

QString CChannelSelector::signalName(int channel) const
{
    const int sel = selected(channel);
    return sel < 0 ? QString() : list(channel)->itemData(sel).toString();
}

bool CChannelSelector::shown(int channel) const { return box(channel)->isChecked(); }
