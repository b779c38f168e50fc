// The plot's exported interface under arbitrary calls and values: whatever a
// caller does, every range and scale stays finite, the labels stay short
// numbers, the zoom level stays within 0..14 and moves by one level per
// mouse round, the layers stay within their cap, records hold what was
// stored, the cursors stay at finite positions with figures that are finite
// or none (min <= mean <= max, RMS >= |mean|), the shown records
// lie in the storage, a picture has the size asked for, the reference run
// changes only when kept or cleared, and the owner is told exactly what
// happened (PlotixCalls.h). A broken check aborts with the call that broke
// it.
//
// Input: a sequence of calls, each an operation byte and its arguments
// (PlotixCalls.cpp reads them).
#include "PlotixCalls.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static one would go after Qt's own statics at exit.
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

// fontconfig keeps what it found for a text's fallback fonts until the
// process ends (arbitrary captions ask for many), with no pointer the leak
// check can follow; that is the library's cache, not a leak of the plot.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fault = playPlotixCalls(data, size);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_plotix: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
