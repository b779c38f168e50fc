/*
 * Stores choices per window kind in a child object reachable from any descendant of its owner.
 */
#include "ui/WindowChoices.h"

CWindowChoices::CWindowChoices(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("WindowChoices"));
}

CWindowChoices *CWindowChoices::of(const QObject *w)
{
    // Each level searches direct children only, so the nearest holder wins.
    for (; w; w = w->parent())
        if (auto *c = w->findChild<CWindowChoices *>(QString(), Qt::FindDirectChildrenOnly))
            return c;
    return nullptr;
}

void CWindowChoices::keep(const QString &window, const QVariantMap &choices)
{
    m_choices.insert(window, choices);
}
