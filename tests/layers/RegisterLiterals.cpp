/*
 * Source text is searched for drive calls by pattern, not by parsing. It is first blanked of
 * comments and literals with its length kept; then each name before a parenthesis is looked up in
 * one table by name, caller and argument count, and the argument that row points at is tested for
 * a leading number or a known number constant. The tree check gathers constants in a first pass
 * and searches the asked files in a second, since a constant may be defined in a file read after
 * its use.
 */
#include "RegisterLiterals.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace registerliterals {

namespace {

// Who may call a name for it to be a drive call.
enum class Caller {
    Anyone,    // a name only the drive's code uses
    Linkretry, // qualified linkretry::
    LinkObject // called on an object named ...link / ...Link (the command line's DriveLink)
};

// One way to make a drive call. Rows with the same name are told apart by caller or argument
// count: ReadLong(link, device, 330) fits the row for 3 arguments and looks at index 2,
// ReadLong(330) fits the row for 1 and looks at index 0.
struct Rule {
    const char *name;
    Caller caller;
    int argCount; // -1: any
    int registerArg;
};

constexpr Rule kRules[] = {
    {"ReadValue", Caller::Anyone, -1, 1},
    {"WriteValue", Caller::Anyone, -1, 1},
    {"WriteRegister", Caller::Anyone, -1, 1},
    {"WriteRegisters", Caller::Anyone, -1, 1},
    {"BatchRead", Caller::Anyone, -1, 1},
    {"BatchWrite", Caller::Anyone, -1, 1},
    {"readValue", Caller::Linkretry, -1, 2},
    {"readValues", Caller::Linkretry, -1, 2},
    {"batchRead", Caller::Linkretry, -1, 2},
    {"writeValue", Caller::Linkretry, -1, 2},
    {"writeRegisters", Caller::Linkretry, -1, 2},
    {"writeCommand", Caller::Linkretry, -1, 2},
    // ReadLong(link, device, address) and the trial page's ReadLong(address).
    {"ReadLong", Caller::Anyone, 3, 2},
    {"ReadLong", Caller::Anyone, 1, 0},
    {"WriteLong", Caller::Anyone, 4, 2},
    {"WriteLong", Caller::Anyone, 2, 0},
    {"read", Caller::LinkObject, -1, 1},
    {"write", Caller::LinkObject, -1, 1},
    {"readValues", Caller::LinkObject, -1, 1},
    {"batchRead", Caller::LinkObject, -1, 1},
    {"writeBlock", Caller::LinkObject, -1, 1},
    {"showRegister", Caller::Anyone, -1, 1},
    {"writeRegister", Caller::Anyone, -1, 1},
    {"readRegister", Caller::Anyone, -1, 0},
    {"peek", Caller::Anyone, -1, 0},
    {"poke", Caller::Anyone, -1, 0},
};

bool isIdent(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The text with comments, string and character literals replaced by spaces
// (line breaks kept), so positions and line numbers stay.
QString codeOnly(const QString &s)
{
    QString out = s;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // The bound on n is needed: an unclosed literal at the end of the text asks for blanks up to n
    // + 1 or beyond.
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    // A comment or literal is jumped over whole, so // inside a string starts no comment. A raw
    // string has to be recognised at its R, before the quote behind it is reached as a plain one.
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype e = s.indexOf(u'\n', i);
            e = e < 0 ? n : e;
            blank(i, e);
            i = e;
        } else if (c == u'/' && next == u'*') {
            qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (c == u'R' && next == u'"' && (i == 0 || !isIdent(s[i - 1]))) {
            const qsizetype open = s.indexOf(u'(', i + 2);
            if (open < 0)
                break;
            // The delimiter ahead of the parenthesis is part of the end mark: R"ab( ends at )ab",
            // so a )" inside the text does not close it.
            const QString close = u')' + s.mid(i + 2, open - i - 2) + u'"';
            qsizetype e = s.indexOf(close, open);
            e = e < 0 ? n : e + close.size();
            blank(i, e);
            i = e;
        } else if (c == u'"' || (c == u'\'' && (i == 0 || !isIdent(s[i - 1])))) {
            // A quote after a digit is a digit separator (1'000), not a literal.
            qsizetype e = i + 1;
            // A backslash takes the next character with it, so \" does not end the literal; the
            // step of 2 may leave e past n, which ends the loop. A bare line break ends an
            // unclosed literal, so the following lines are still searched.
            while (e < n && s[e] != c && s[e] != u'\n')
                e += s[e] == u'\\' ? 2 : 1;
            blank(i, e + 1);
            i = e + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The arguments of the call whose '(' is at open, split at the top-level
// commas; nothing when the parentheses do not close.
std::optional<QStringList> arguments(const QString &code, qsizetype open, qsizetype *end)
{
    QStringList args;
    // Counts the parenthesis at open too, so 1 means directly inside this call: in f(a, g(b, c))
    // the comma after b is at depth 2 and does not split.
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                const QString last = code.mid(start, i - start).trimmed();
                // f() gives an empty list and not one empty argument, which keeps the argument
                // counts of the rules right.
                if (!last.isEmpty() || !args.isEmpty())
                    args << last;
                *end = i;
                return args;
            }
        } else if (c == u',' && depth == 1) {
            args << code.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    return std::nullopt;
}

// The argument with casts and enclosing parentheses taken off.
QString bare(QString a)
{
    static const QRegularExpression cast(
        QStringLiteral(R"(^(?:static_cast\s*<[^<>]*>|(?:std::)?u?int(?:8|16|32|64)_t|quint16|qint16|int|unsigned|uint16_t)\s*\((.*)\)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    // One layer goes per round and each shortens the text, so the loop ends: std::uint16_t((95))
    // becomes (95), then 95.
    for (;;) {
        a = a.trimmed();
        if (const auto m = cast.match(a); m.hasMatch()) {
            a = m.captured(1);
        } else if (a.startsWith(u'(') && a.endsWith(u')')) {
            a = a.mid(1, a.size() - 2);
        } else {
            return a;
        }
    }
}

// Hex or decimal with digit separators and u or l suffixes, such as 0x20, 1'000 or 500u. The
// groups capture nothing, so the patterns that take this in keep their own group numbers.
const QString kNumber = QStringLiteral(R"((?:0[xX][0-9A-Fa-f']+|[0-9][0-9']*)[uUlL]*)");

bool startsWithNumber(const QString &argument)
{
    static const QRegularExpression number(QStringLiteral(R"(^%1(?:\s*[-+*/%<>|&^].*)?$)").arg(kNumber),
                                           QRegularExpression::DotMatchesEverythingOption);
    return number.match(bare(argument)).hasMatch();
}

// The constant the argument starts with, when it is one of the number
// constants: a qualified name by its innermost qualifier ("reg::Run" is the
// constant Run of a namespace, class or struct reg), a bare one by its name;
// never a register of the map.
QString numberConstantOf(const QString &argument, const QHash<QString, QString> &constants)
{
    static const QRegularExpression name(QStringLiteral(R"(^((?:\w+::)*)(\w+)(?:\s*[-+*/%<>|&^].*)?$)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = name.match(bare(argument));
    if (!m.hasMatch())
        return {};
    const QStringList qualifiers = m.captured(1).split(QStringLiteral("::"), Qt::SkipEmptyParts);
    // Tested ahead of the lookup, because a register of the map may share its name with a constant
    // gathered elsewhere.
    if (qualifiers.contains(QLatin1String("drivereg")))
        return {};
    // a::b::kX is looked up as b::kX, the form numberConstants stores. A qualified name is not
    // tried by its bare name, so x::kFirst is not a hit merely because y::kFirst is known.
    const QString key = qualifiers.isEmpty() ? m.captured(2) : qualifiers.last() + QStringLiteral("::") + m.captured(2);
    return constants.contains(key) ? key : QString();
}

// What stands before the name at `at`: "::" with its qualifier, "." or "->"
// with the object's name; empty strings otherwise.
void callerOf(const QString &code, qsizetype at, QString *qualifier, QString *object)
{
    qsizetype i = at;
    while (i > 0 && code[i - 1].isSpace())
        --i;
    // Reads the identifier that ends before e, past blanks and an empty (), so link()->read( gives
    // link. Another character there, such as a closing bracket, gives an empty string.
    auto identBefore = [&](qsizetype e) {
        while (e > 0 && code[e - 1].isSpace())
            --e;
        if (e >= 2 && code[e - 1] == u')' && code[e - 2] == u'(') // link()
            e -= 2;
        qsizetype b = e;
        while (b > 0 && isIdent(code[b - 1]))
            --b;
        return code.mid(b, e - b);
    };
    // At most one of the two is written, so the caller has to hand in empty strings.
    if (i >= 2 && code.mid(i - 2, 2) == QLatin1String("::"))
        *qualifier = identBefore(i - 2);
    else if (i >= 1 && code[i - 1] == u'.')
        *object = identBefore(i - 1);
    else if (i >= 2 && code.mid(i - 2, 2) == QLatin1String("->"))
        *object = identBefore(i - 2);
}

// Every .cpp and .h file below dir/sub, relative to dir.
QStringList sourcesBelow(const QDir &dir, const QString &sub)
{
    QStringList files;
    QDirIterator it(dir.filePath(sub), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << dir.relativeFilePath(it.next());
    return files;
}

QString readText(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Cuts the text into statements at {, } and ; while keeping a stack of the blocks around. For
// namespace alarmregs { constexpr int kFirstAlarm = 160; } it returns kFirstAlarm and
// alarmregs::kFirstAlarm, both with 160.
QHash<QString, QString> numberConstants(const QString &source)
{
    static const QRegularExpression opener(QStringLiteral(R"((?:namespace|class|struct)\s+([\w:]+)[^;{}()]*$)"));
    static const QRegularExpression constexprWord(QStringLiteral(R"(\bconstexpr\b)"));
    // The number has to be followed by a comma or the end of the statement, so kA = 5 + 1 is not
    // taken as 5.
    static const QRegularExpression definition(QStringLiteral(R"((\w+)\s*=\s*(%1)\s*(?:,|$))").arg(kNumber));
    QHash<QString, QString> constants;
    const QString code = codeOnly(source);
    QStringList scopes; // the blocks around, innermost last; "" for a block without a name
    qsizetype start = 0;  // of the statement under way
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'{') {
            const QRegularExpressionMatch m = opener.match(code.mid(start, i - start));
            scopes << (m.hasMatch() ? m.captured(1).section(QStringLiteral("::"), -1) : QString());
            start = i + 1;
        } else if (c == u'}') {
            if (!scopes.isEmpty())
                scopes.removeLast();
            start = i + 1;
        } else if (c == u';') {
            const QString body = code.mid(start, i - start);
            start = i + 1;
            // The parenthesis test also keeps default arguments out: constexpr int f(int a = 3,
            // int b = 4); would otherwise leave a constant a.
            if (!body.contains(constexprWord) || body.contains(u'('))
                continue; // not a constant, or one computed by a call or a cast
            QString scope;
            // Takes the nearest block with a name, so a constant in a function body counts under
            // the namespace or class around the function.
            for (auto s = scopes.crbegin(); s != scopes.crend() && scope.isEmpty(); ++s)
                scope = *s;
            for (auto d = definition.globalMatch(body); d.hasNext();) {
                const QRegularExpressionMatch m = d.next();
                constants.insert(m.captured(1), m.captured(2));
                if (!scope.isEmpty())
                    constants.insert(scope + QStringLiteral("::") + m.captured(1), m.captured(2));
            }
        }
    }
    return constants;
}

QList<Hit> literalRegisterCalls(const QString &source, const QHash<QString, QString> &others)
{
    static const QRegularExpression callName(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*\()"));
    const QString code = codeOnly(source);
    QHash<QString, QString> constants = others;
    // Inserted last, so the file's own constants win over others of the same name.
    constants.insert(numberConstants(source));
    QList<Hit> hits;
    for (auto it = callName.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString qualifier, object;
        callerOf(code, m.capturedStart(1), &qualifier, &object);
        qsizetype end = 0;
        const auto args = arguments(code, m.capturedEnd(0) - 1, &end);
        if (!args)
            continue;
        // A failed test moves on to the next row and a hit ends the search, so one call is
        // reported once at most.
        for (const Rule &r : kRules) {
            if (name != QLatin1String(r.name) || (r.argCount >= 0 && args->size() != r.argCount))
                continue;
            if (r.caller == Caller::Linkretry && qualifier != QLatin1String("linkretry"))
                continue;
            // link, m_link and driveLink pass, m_file does not; without this, names as common as
            // read and write would match calls on files.
            if (r.caller == Caller::LinkObject && !object.endsWith(QLatin1String("link"), Qt::CaseInsensitive))
                continue;
            if (r.registerArg >= args->size())
                continue;
            const QString &arg = args->at(r.registerArg);
            const QString constant = numberConstantOf(arg, constants);
            if (!startsWithNumber(arg) && constant.isEmpty())
                continue;
            const QString call = r.caller == Caller::Linkretry    ? QStringLiteral("linkretry::") + name
                                 : r.caller == Caller::LinkObject ? object + u'.' + name
                                                                  : name;
            QString shown = arg.simplified();
            if (!constant.isEmpty())
                shown += QStringLiteral(" (= %1)").arg(constants.value(constant));
            hits.append({int(code.left(m.capturedStart(1)).count(u'\n')) + 1, call, shown});
            break;
        }
    }
    return hits;
}

QStringList violations(const QString &root, const QStringList &paths)
{
    const QDir dir(root);
    const QString map = QStringLiteral("common/DriveRegisters.h");
    QHash<QString, QString> constants;
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sub == QLatin1String("tests") || sub.startsWith(QLatin1String("build")))
            continue;
        for (const QString &f : sourcesBelow(dir, sub)) {
            bool ok = false;
            const QString text = readText(dir.filePath(f), &ok);
            // Were the map's own constants gathered, a register used by its bare name after using
            // namespace drivereg would be reported.
            if (ok && f != map)
                constants.insert(numberConstants(text));
        }
    }
    QStringList files, found;
    for (const QString &p : paths) {
        const QFileInfo info(dir.filePath(p));
        if (info.isFile()) {
            files << p;
        } else if (info.isDir()) {
            files << sourcesBelow(dir, p);
        } else {
            found << QStringLiteral("%1: no such file or folder").arg(p);
        }
    }
    // Overlapping paths such as app and app/screenshooter give a file twice. The directory
    // iterator promises no order, so sorting keeps the report steady from run to run.
    files.sort();
    files.removeDuplicates();
    for (const QString &f : files) {
        if (f == map)
            continue;
        bool ok = false;
        const QString text = readText(dir.filePath(f), &ok);
        if (!ok) {
            found << QStringLiteral("%1: cannot be read").arg(f);
            continue;
        }
        // Call and argument go in with one arg(), so a % in the argument is not taken for a place
        // marker.
        for (const Hit &h : literalRegisterCalls(text, constants))
            found << QStringLiteral("%1:%2: %3 takes register %4 as a number").arg(f).arg(h.line).arg(h.call, h.argument);
    }
    return found;
}

} // namespace registerliterals
