#include "wave/WavePath.h"

#include "wave/WaveFile.h"

namespace wavepath {

QString choose(QWidget *parent, FileDialogRequest::Mode mode, const QString &title)
{
    FileDialogRequest r;
    r.parent = parent;
    r.mode = mode;
    r.title = title;
    r.filter = QStringLiteral("Wave Files(*.csv);;All Files(*.*)");
    r.defaultSuffix = QStringLiteral("csv");
    const QString path = AxFileDialog(r);
    if (path.isEmpty())
        return QString();
    // A refused name leaves a file of that name as it was.
    if (const std::optional<QString> problem = wavefile::pathProblem(path)) {
        AxMessageBox(parent, *problem);
        return QString();
    }
    return path;
}

} // namespace wavepath
