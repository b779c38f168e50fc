#include "Plotix.h"
Plotix::Plotix(QWidget *parent) : QWidget(parent) {}
