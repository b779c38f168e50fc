#pragma once
// The program's string table: texts looked up by resource number, as the plot
// does for a text it is asked to show (WM_PLOT_SHOWTEXT).
#include <QString>

namespace res {
constexpr unsigned IDS_DOC_TEMPLATE = 128;  // the document template string
constexpr unsigned IDS_APP_TITLE = 57344;   // the application title
} // namespace res

// The text of string id; empty for an id the table does not hold.
QString LoadAppString(unsigned id);
