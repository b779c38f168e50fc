#pragma once
// The channel selector of a plotting window (the wave monitor and the trial
// run): for each of CH1..CH4 a check box "CHn" that shows or hides the
// channel's curve and an editable list of the drive signals in their sorted
// order, the channel's colour behind the list's text. Each window places the
// boxes and lists where its template has them; the control covers them and
// nothing else, and keeps their positions in the window to the pixel.
// Object names: list CH n 1019 + 2(n-1), its box 1020 + 2(n-1).

#include "common/ColorRef.h"

#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>

class CColorComboBox;
class QCheckBox;

class CChannelSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChannels = 4;
    static constexpr int kFirstListId = 1019;
    static constexpr int kFirstBoxId = 1020;

    // Where the template puts a channel's box and list, in dialog units of
    // the window's font.
    struct Place {
        QRect box;
        QRect list;
    };
    // visibleItems: entries a dropped list shows at once (0: the list's own).
    CChannelSelector(QWidget *window, const std::array<Place, kChannels> &places, int visibleItems = 0);

    // The colours behind the lists' texts (the plot's channel colours); each
    // text in black or white, whichever stands out on its colour.
    void setColors(const std::array<COLORREF, kChannels> &colors);
    void setColor(int channel, COLORREF color);
    // Each list at its entry of the sorted names, every box ticked.
    void reset(const std::array<int, kChannels> &entries);

    // The selected entry of a channel's list, -1 with none.
    int selected(int channel) const;
    // The selected entry's text; empty with none.
    QString signalName(int channel) const;
    bool shown(int channel) const;

    // Each list's entry and each box, for the next window of the kind
    // (CWindowChoices); restore() puts back what choices() gave, an entry a
    // list does not have leaving that list as it is.
    QVariantMap choices() const;
    void restore(const QVariantMap &choices);

    QCheckBox *box(int channel) const { return m_box[std::size_t(channel)]; }
    CColorComboBox *list(int channel) const { return m_list[std::size_t(channel)]; }

signals:
    // The user ticked or unticked a channel's box (0..3).
    void showClicked(int channel);

private:
    std::array<QCheckBox *, kChannels> m_box{};
    std::array<CColorComboBox *, kChannels> m_list{};
};
