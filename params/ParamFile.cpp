#include "params/ParamFile.h"

#include "app/ui/DecimalText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace paramfile {

namespace {
// The file is ASCII; other bytes are taken as Latin-1 and end a number.
std::int32_t decimal(QByteArrayView bytes)
{
    return DecimalToInt(QString::fromLatin1(bytes.data(), bytes.size()));
}
} // namespace

QByteArray Format(const Values &values, int n)
{
    QByteArray out;
    n = std::clamp(n, 0, kParamSlotCount);
    out.reserve(n * 12);
    for (int a = 0; a < n; ++a) {
        out += QByteArray::number(a);
        out += '=';
        out += QByteArray::number(values[a]);
        out += "\r\n";
    }
    return out;
}

bool ApplyLine(QByteArrayView line, int n, Values &values)
{
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return false;
    const std::int32_t address = decimal(line.first(eq));
    if (address < 0 || address >= std::min(n, kParamSlotCount))
        return false;
    values[address] = decimal(line.sliced(eq + 1));
    return true;
}

int Apply(QByteArrayView text, int n, Values &values)
{
    int applied = 0;
    while (!text.isEmpty()) {
        qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        applied += ApplyLine(line, n, values) ? 1 : 0;
    }
    return applied;
}

bool Save(const QString &path, const Values &values, int n, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = Format(values, n);
    // Unbuffered, so a short write (a full disk) shows at the write itself:
    // a buffered QSaveFile can let a short final flush pass and commit a
    // truncated file as if it were whole.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 w = file.write(bytes.constData() + done, bytes.size() - done);
        if (w <= 0)
            ok = false;
        else
            done += w;
    }
    if (!ok || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting(); // the temporary file goes; the old file stays
        return false;
    }
    return true;
}

bool Load(const QString &path, int n, Values &values, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Lines are applied to a copy, which replaces the values only once the
    // whole file has been read.
    Values loaded = values;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        ApplyLine(line, n, loaded);
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    values = loaded;
    return true;
}

} // namespace paramfile
