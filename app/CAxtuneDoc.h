#pragma once
// The document of the single-document frame. It holds nothing: every piece of
// work lives in the child dialogs and the drive.

#include <QObject>

class CAxtuneDoc : public QObject {
    Q_OBJECT
public:
    explicit CAxtuneDoc(QObject *parent = nullptr) : QObject(parent)
    {
        setObjectName(QStringLiteral("AxtuneDoc"));
    }
};
