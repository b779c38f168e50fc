#pragma once
// Placeholder until the plot library lands.
#include <QWidget>
#if defined(PLOTIX_BUILD)
#define PLOTIX_EXPORT __attribute__((visibility("default")))
#else
#define PLOTIX_EXPORT
#endif
class PLOTIX_EXPORT Plotix : public QWidget {
    Q_OBJECT
public:
    explicit Plotix(QWidget *parent = nullptr);
};
