/*
 * Writes results to stdout, and messages and a redrawn status line to stderr, with text converted
 * by localeBytes(). g_progressShown records that a status line is standing on the terminal. warn()
 * clears that line first, so a message never lands behind half a status text.
 */
#include "cli/CliOutput.h"
#include "cli/LocaleText.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {
bool g_progressShown = false;
bool stderrIsTerminal()
{
    static const bool tty = isatty(STDERR_FILENO) == 1;
    return tty;
}
} // namespace

void out(const QString &line)
{
    const QByteArray b = localeBytes(line) + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void outBytes(const QByteArray &b) { std::fwrite(b.constData(), 1, size_t(b.size()), stdout); }

void warn(const QString &line)
{
    progressDone();
    std::fprintf(stderr, "axtune-cli: %s\n", localeBytes(line).constData());
}

void progress(const QString &text)
{
    if (!stderrIsTerminal())
        return;
    // "\r" goes back to the first column and "\033[K" erases to the end of the line, so a shorter
    // text leaves nothing of a longer one.
    std::fprintf(stderr, "\r\033[K%s", localeBytes(text).constData());
    std::fflush(stderr);
    g_progressShown = true;
}

void progressDone()
{
    if (!g_progressShown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    g_progressShown = false;
}

} // namespace cli
