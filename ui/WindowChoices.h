#pragma once
// What a child window had chosen (channels, interval, the page shown) when it
// closed, given to the next window of its kind until the program ends. The
// view owns one; nothing of it is written to a file.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

class CWindowChoices : public QObject {
    Q_OBJECT
public:
    explicit CWindowChoices(QObject *owner);

    // The choices kept by the view that holds w (w itself or an ancestor of
    // it); null outside a view, where a window starts with its defaults.
    static CWindowChoices *of(const QObject *w);

    void keep(const QString &window, const QVariantMap &choices);
    // Empty when no window of that kind closed yet.
    QVariantMap kept(const QString &window) const { return m_choices.value(window); }

private:
    QHash<QString, QVariantMap> m_choices;
};
