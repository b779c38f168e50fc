#pragma once
// Controls, commands and windows keep the number of their resource id as
// their object name, so a test finds them with findChild(idName(id)).

#include <QString>

namespace res {
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
} // namespace res

inline QString idName(int id) { return QString::number(id); }
