#pragma once
// "axtune-cli COMMAND --help": the command's part of the whole usage text.

#include <QString>
#include <QStringList>

namespace cli {

// Whether the command line asks for help (--help or -h before any "--").
bool asksForHelp(const QStringList &args);

// The entries of usage for the command that args name ("params read", or
// "params" for all of its subcommands), under their section's heading; empty
// when usage has none. An entry is a line indented by two spaces that starts
// with the command's words, and the lines indented deeper after it.
QString commandHelp(const QString &usage, const QStringList &args);

} // namespace cli
