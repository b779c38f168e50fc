// axtune-cli in a shell: its manual page describes every command and option
// that --help names, and the bash and zsh completions offer the commands,
// options, the drive database's models (a table added to it included) and
// the signal names the program takes; tools/deps.sh without root or sudo
// says what to run.
#include "InstallRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using installtest::Run;

namespace {

// These paths are compiled in from the source tree, so the tests read the page and completions
// there and not an installed copy.
const QString kPage = QStringLiteral(AXTUNE_SOURCE_DIR "/data/axtune-cli.1");
const QString kBash = QStringLiteral(AXTUNE_SOURCE_DIR "/data/completions/axtune-cli.bash");
const QString kZsh = QStringLiteral(AXTUNE_SOURCE_DIR "/data/completions/_axtune-cli");

// Gives an empty string when the file cannot be opened. The page tests then fail at their own
// checks: no .TH line matches, and every word of the help counts as missing.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page's text as a reader sees it: roff's escaped hyphens plain, font
// changes and zero-width marks gone, request names dropped.
QString pageText()
{
    QString t = readText(kPage);
    t.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    t.replace(QStringLiteral("\\&"), QString());
    // A font change left in place would put its letter right before the word, as in "\fBtune", and
    // hasWord would refuse the match because a word character precedes it.
    t.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    // Only the request's name goes; its arguments stay, so a command or option named on a .B or
    // .SH line still counts as described.
    t.remove(QRegularExpression(QStringLiteral(R"(^\.[A-Z]+ ?)"), QRegularExpression::MultilineOption));
    return t;
}

// "params read", "alarms", "wave png", ...: the entries of --help's command
// sections, each the leading lower-case words of an entry line.
QStringList helpCommands(const QString &help)
{
    QStringList commands;
    bool inCommands = false;
    // An entry line is indented by exactly two spaces. "  params read --port" gives "params read",
    // while "  tune --port" gives "tune", since the second word must be lower-case letters too.
    static const QRegularExpression entry(QStringLiteral("^  ([a-z]+(?: [a-z]+)?)(?=\\s|$)"));
    for (const QString &line : help.split(u'\n')) {
        // A line that is not indented is a heading and switches the collecting on or off. Blank
        // lines leave the state alone, so a gap inside a section does not end it.
        if (!line.isEmpty() && !line.startsWith(u' '))
            inCommands = line.startsWith(QLatin1String("Drive commands")) || line.startsWith(QLatin1String("Wave files"));
        const auto m = entry.match(line);
        if (inCommands && m.hasMatch()) {
            QString c = m.captured(1);
            // Only params and wave have subcommands. For the others a second word is part of the
            // description or an argument, so "stop the" would be cut to "stop".
            if (!c.startsWith(QLatin1String("params ")) && !c.startsWith(QLatin1String("wave ")))
                c = c.section(u' ', 0, 0);
            commands << c;
        }
    }
    commands.removeDuplicates();
    return commands;
}

QStringList helpOptions(const QString &help)
{
    QStringList options;
    // The look-behind keeps a hyphen inside a word from starting an option: "--keep-running" is
    // taken whole, and "-running" is not listed beside it.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z0-9-]*)"));
    for (auto it = option.globalMatch(help); it.hasNext();)
        options << it.next().captured(1);
    options.removeDuplicates();
    return options;
}

// Hyphens count as part of a word here, so "--port" is not found in "--port-name", nor "stop" in
// "stop-bits". A two-word command must stand on one line of the text with a single space between
// its words.
bool hasWord(const QString &text, const QString &word)
{
    return text.contains(QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(word))));
}

} // namespace

// Qt Test runs initTestCase once before the other slots, which then share its help text, program
// folder and home folder. Each _data slot fills the table for the test of the same name. Tests
// that need an absent tool skip themselves instead of failing.
class TestInstallShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageDescribesEveryCommandOfTheHelp();
    void pageDescribesEveryOptionOfTheHelp();
    void pageNamesThisVersionAndRenders();
    void bashCompletes_data();
    void bashCompletes();
    void zshCompletionListsModelsAndSignals();
    void zshModelsFollowTheDatabaseOption_data();
    void zshModelsFollowTheDatabaseOption();
    void depsNamesTheCommandWithoutRootOrSudo();

private:
    // The output of --help, read once in initTestCase and parsed by both tests that compare it
    // with the manual page.
    QString m_help;
    QString m_cli; // a program folder of its own whose database has one more model
    // Another database, named with --db on the completed line: the sample
    // without KTE and with a model KTG; it lies in the shells' home folder.
    QString m_otherDb;
};

namespace {
// Listed in alphabetical order, which matters because the zsh test compares without sorting. KTF
// is absent, since it is added to the program folder's database and not to this one.
const QStringList kOtherModels{"KTA_W", "KTA_X", "KTB", "KTG"};
QString shellHome() { return QDir::current().absoluteFilePath(QStringLiteral("home")); }
} // namespace

void TestInstallShell::initTestCase()
{
    const Run r = installtest::run(QStringLiteral(AXTUNE_CLI_PATH), {QStringLiteral("--help")});
    QVERIFY2(r.status == 0, r.err.constData());
    m_help = QString::fromUtf8(r.out);

    // axtune-cli with its libraries and a copy of the sample database to which
    // a model KTF was added, as a user adds one with sqlite3.
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("prog"));
    // QFile::copy does not overwrite, so files left from an earlier run would make the copies
    // below fail.
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir));
    // Drops the last path component: "/b/bin/axtune-cli" becomes "/b/bin", where the libraries and
    // the sample database are looked for as well.
    const QString bin = QStringLiteral(AXTUNE_CLI_PATH).section(u'/', 0, -2);
    for (const QString &f : {QStringLiteral("axtune-cli"), QStringLiteral("libPlotix.so"),
                             QStringLiteral("libLinkport.so"), QStringLiteral("LumoDB.db")})
        QVERIFY2(QFile::copy(bin + u'/' + f, dir + u'/' + f), qPrintable(f));
    {
        // The connection has a name of its own, and the block ends both db and q before
        // removeDatabase is called. Qt warns that a connection is still in use if either object
        // outlives that call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("add-model"));
        db.setDatabaseName(dir + QStringLiteral("/LumoDB.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The model's name is the part of the table's name after "ParametersTable", so this one
        // statement makes KTF a model that the completions are expected to list.
        QVERIFY2(q.exec(QStringLiteral("Create Table ParametersTableKTF As Select * From ParametersTableKTB")),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("add-model"));
    m_cli = dir + QStringLiteral("/axtune-cli");

    QDir(shellHome()).removeRecursively();
    QVERIFY(QDir().mkpath(shellHome()));
    m_otherDb = shellHome() + QStringLiteral("/other.db");
    // Copied from the build's database, not from the one in prog that was just changed, so it
    // starts without KTF.
    QVERIFY(QFile::copy(bin + QStringLiteral("/LumoDB.db"), m_otherDb));
    // QFile::copy carries over the source's permissions; the owner needs write access for the two
    // statements below.
    QFile::setPermissions(m_otherDb, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(m_otherDb);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("Create Table ParametersTableKTG As Select * From ParametersTableKTB")),
                 qPrintable(q.lastError().text()));
        // Removing a model as well as adding one shows where a list came from: if KTE is offered,
        // the database beside the program was read and not the one named with --db.
        QVERIFY2(q.exec(QStringLiteral("Drop Table ParametersTableKTE")), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

// An empty command list would pass the comparison with nothing compared. The fixed names looked
// for first rule that out: they fail the test when helpCommands no longer understands the help.
void TestInstallShell::pageDescribesEveryCommandOfTheHelp()
{
    const QStringList commands = helpCommands(m_help);
    // The help's layout is read right: every command family is seen.
    for (const char *c : {"params read", "params diff", "alarms", "capture", "stop", "tune", "wave show", "wave png"})
        QVERIFY2(commands.contains(QLatin1String(c)), qPrintable(commands.join(u'|')));
    const QString page = pageText();
    // The missing commands are gathered before the check, so one failing run names them all.
    QStringList missing;
    for (const QString &c : commands)
        if (!hasWord(page, c))
            missing << c;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the manual page: ") + missing.join(QStringLiteral(", "))));
}

// Guarded against an empty list like the test for commands. The fixed names also cover the forms
// the pattern must handle: a single hyphen in "-o" and an inner hyphen in "--keep-running".
void TestInstallShell::pageDescribesEveryOptionOfTheHelp()
{
    const QStringList options = helpOptions(m_help);
    for (const char *o : {"--port", "--model", "-o", "--keep-running", "--version"})
        QVERIFY2(options.contains(QLatin1String(o)), qPrintable(options.join(u'|')));
    const QString page = pageText();
    QStringList missing;
    for (const QString &o : options)
        if (!hasWord(page, o))
            missing << o;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the manual page: ") + missing.join(QStringLiteral(", "))));
}

void TestInstallShell::pageNamesThisVersionAndRenders()
{
    // Reads the raw page, because pageText drops request names and would leave no ".TH" to find.
    // The multiline option lets ^ and $ match at each line's ends.
    const auto th = QRegularExpression(QStringLiteral(R"(^\.TH .*$)"), QRegularExpression::MultilineOption)
                        .match(readText(kPage));
    QVERIFY(th.hasMatch());
    // The version comes from the build, so raising it without changing the page's title line fails
    // here.
    QVERIFY2(th.captured(0).contains(QStringLiteral("Axtune " AXTUNE_VERSION)), qPrintable(th.captured(0)));
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        QSKIP("man is not installed: the page is not rendered here");
    // With -l, man takes the path as a file instead of searching for a page of that name. The
    // fixed width, cat as pager and the UTF-8 locale keep the result independent of the user's
    // settings and stop a pager from waiting for keys.
    const Run r = installtest::run(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), kPage},
                                   {QStringLiteral("MANWIDTH=80"), QStringLiteral("MANPAGER=cat"),
                                    QStringLiteral("LC_ALL=C.UTF-8")});
    // Formatting warnings arrive on standard error and need not change the exit status, so both
    // are checked.
    QVERIFY2(r.status == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(QString::fromUtf8(r.out).contains(QStringLiteral("EXIT STATUS")));
}

// An empty last word stands for a cursor after a space, where all candidates are expected;
// otherwise the last word is the prefix that the candidates must share.
void TestInstallShell::bashCompletes_data()
{
    // words after the program; the last is the word being completed.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("commands") << QStringList{""}
                              << QStringList{"params", "alarms", "capture", "stop", "tune", "wave", "--help", "--version"};
    QTest::newRow("a command begun") << QStringList{"pa"} << QStringList{"params"};
    QTest::newRow("params") << QStringList{"params", ""} << QStringList{"read", "write", "diff"};
    QTest::newRow("params write options") << QStringList{"params", "write", "--port", "/dev/ttyS0", "--b"}
                                          << QStringList{"--baud", "--broadcast"};
    QTest::newRow("tune options") << QStringList{"tune", "--port", "/dev/ttyS0", "--m"}
                                  << QStringList{"--model", "--margin"};
    QTest::newRow("tune's flags") << QStringList{"tune", "--a"} << QStringList{"--apply"};
    QTest::newRow("capture options") << QStringList{"capture", "--ac"} << QStringList{"--acceleration", "--accel-time"};
    // KTF comes from the table that initTestCase added, so a model list written into the
    // completion script would fail this row.
    QTest::newRow("models, one added") << QStringList{"params", "read", "--model", ""}
                                       << QStringList{"KTA_W", "KTA_X", "KTB", "KTE", "KTF"};
    QTest::newRow("a model begun") << QStringList{"alarms", "--model", "KTA"} << QStringList{"KTA_W", "KTA_X"};
    // The models of the database --db names on the same line.
    const QString other = shellHome() + QStringLiteral("/other.db");
    QTest::newRow("models of --db") << QStringList{"params", "read", "--db", other, "--model", ""} << kOtherModels;
    QTest::newRow("models of --db=") << QStringList{"alarms", "--db=" + other, "--model", ""} << kOtherModels;
    // Bash counts "=" among its word breaks, so a typed --db=PATH can reach the completion as
    // three words.
    QTest::newRow("--db split at =") << QStringList{"alarms", "--db", "=", other, "--model", ""} << kOtherModels;
    // The tilde arrives unexpanded, as it was typed. The completion has to resolve it with HOME,
    // which the test sets to the folder holding other.db.
    QTest::newRow("--db ~/") << QStringList{"stop", "--db", "~/other.db", "--model", ""} << kOtherModels;
    // The first path does not exist, so KTG can come only from the second --db. The prefix KTG
    // then leaves that one model of the four.
    QTest::newRow("the last --db") << QStringList{"stop", "--db", "/nowhere/x.db", "--db", other, "--model", "KTG"}
                                   << QStringList{"KTG"};
    // No models are expected when the named database is missing: falling back to the one beside
    // the program would offer names that do not belong to it.
    QTest::newRow("a missing --db: none") << QStringList{"stop", "--db", "/nowhere/x.db", "--model", ""}
                                          << QStringList{};
    // The cursor is still on --db itself, so it is completed as an option and not taken as one
    // whose value follows.
    QTest::newRow("--db being typed") << QStringList{"params", "read", "--db"} << QStringList{"--db"};
    // Eleven Chinese names and their eleven English forms, 22 in all, the same number the zsh test
    // counts.
    QTest::newRow("signals") << QStringList{"capture", "--ch1", ""}
                             << QStringList{"电机位置", "位置指令", "跟随误差", "速度指令", "A电流", "B电流",
                                            "C电流", "转矩指令", "当前转矩", "电机绝对位置", "瞬时转速",
                                            "motor-position", "position-command", "following-error",
                                            "speed-command", "current-a", "current-b", "current-c",
                                            "torque-command", "actual-torque", "absolute-position",
                                            "actual-speed"};
    QTest::newRow("an English signal begun") << QStringList{"capture", "--ch2", "a"}
                                             << QStringList{"absolute-position", "actual-speed", "actual-torque"};
    QTest::newRow("a signal begun") << QStringList{"capture", "--ch3", "电机"} << QStringList{"电机位置", "电机绝对位置"};
    QTest::newRow("parity") << QStringList{"stop", "--parity", ""} << QStringList{"odd", "even", "none"};
    QTest::newRow("encoding") << QStringList{"wave", "convert", "--to", ""} << QStringList{"utf8", "gbk"};
    QTest::newRow("wave png options") << QStringList{"wave", "png", "-"} << QStringList{"-o", "--size", "--help"};
    // drive1.para is the file that bashCompletes creates in the folder it runs bash in.
    QTest::newRow("a file to write") << QStringList{"params", "write", "dri"} << QStringList{"drive1.para"};
    // A value with no fixed choices must offer nothing, not file names.
    QTest::newRow("a number") << QStringList{"params", "read", "--device", ""} << QStringList{};
}

// Sources the completion in a fresh bash, sets the variables bash would set at a press of Tab,
// calls the function and reads back COMPREPLY. No interactive shell is needed.
void TestInstallShell::bashCompletes()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    const QString work = QDir::current().absoluteFilePath(QStringLiteral("files"));
    QDir().mkpath(work);
    QFile(work + QStringLiteral("/drive1.para")).open(QIODevice::WriteOnly);
    // bash -c SCRIPT _ COMPLETION CWORD WORDS...
    const QString script = QStringLiteral(
        "source \"$1\" || exit 9; complete -p axtune-cli >/dev/null || exit 8; shift; "
        "COMP_CWORD=$1; shift; COMP_WORDS=(\"$@\"); _axtune_cli; printf '%s\\n' \"${COMPREPLY[@]}\"");
    // The word index is words.size() because COMP_WORDS[0] is the program: for "params" and "" the
    // array has three entries and index 2 is the empty word. Exit status 9 means the script could
    // not be sourced and 8 that it registered no completion for axtune-cli, which keeps both apart
    // from a wrong list.
    const Run r = installtest::run(QStringLiteral("bash"),
                                   QStringList{QStringLiteral("-c"), script, QStringLiteral("_"), kBash,
                                               QString::number(words.size())} +
                                       QStringList{m_cli} + words,
                                   {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("HOME=") + shellHome()}, work);
    QVERIFY2(r.status == 0, qPrintable(r.text()));
    // With no candidates printf still writes one empty line; skipping empty parts turns it into an
    // empty list.
    QStringList got = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // Both lists are sorted, so the order of the candidates is left open, but a candidate offered
    // twice still fails.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void TestInstallShell::zshCompletionListsModelsAndSignals()
{
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (zsh.isEmpty())
        QSKIP("zsh is not installed: its completion is not tried here");
    // The completion's own value lists, with zsh's completion builtins
    // standing in as printers (they work only inside a completion).
    const QString script = QStringLiteral(
        "compadd() { [[ $1 == -a ]] && print -l -- ${(P)2} }; _arguments() { return 1 }; "
        "source \"$1\"; (( $+functions[__axtune_cli_models] )) || exit 9; __axtune_cli_prog=$2; __axtune_cli_models; print -- --; __axtune_cli_signals");
    const Run r = installtest::run(zsh, {QStringLiteral("-f"), QStringLiteral("-c"), script, QStringLiteral("_"), kZsh, m_cli},
                                   {QStringLiteral("LC_ALL=C.UTF-8")});
    QVERIFY2(r.status == 0, qPrintable(r.text()));
    // The script prints a line "--" between the two lists, so the split gives the models first and
    // the signals second.
    const QStringList lists = QString::fromUtf8(r.out).split(QStringLiteral("\n--\n"));
    // Ends the test on any other count, before lists[0] and lists[1] are used.
    QCOMPARE(lists.size(), 2);
    // Not sorted first, so the models must also arrive in this order.
    QCOMPARE(lists[0].split(u'\n'), (QStringList{"KTA_W", "KTA_X", "KTB", "KTE", "KTF"}));
    QVERIFY2(lists[1].split(u'\n', Qt::SkipEmptyParts).size() == 22 && lists[1].startsWith(QStringLiteral("电机位置\n")) &&
                 lists[1].contains(QStringLiteral("\nmotor-position\n")),
             qPrintable(lists[1]));
}

void TestInstallShell::zshModelsFollowTheDatabaseOption_data()
{
    // The whole line; the last word is the one completed.
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QStringList>("expected");
    const QString other = shellHome() + QStringLiteral("/other.db");
    // Without --db the models come from the database beside the program, the one with KTF added.
    QTest::newRow("no --db") << QStringList{"params", "read", "--model", ""}
                             << QStringList{"KTA_W", "KTA_X", "KTB", "KTE", "KTF"};
    QTest::newRow("--db PATH") << QStringList{"params", "read", "--db", other, "--model", ""} << kOtherModels;
    QTest::newRow("--db=PATH") << QStringList{"alarms", "--db=" + other, "--model", ""} << kOtherModels;
    QTest::newRow("--db ~/") << QStringList{"stop", "--db", "~/other.db", "--model", ""} << kOtherModels;
    QTest::newRow("the last --db") << QStringList{"stop", "--db", "/nowhere/x.db", "--db", other, "--model", ""}
                                   << kOtherModels;
}

// The models __axtune_cli_models lists for a line, its line and word set as
// the completion function sets them.
void TestInstallShell::zshModelsFollowTheDatabaseOption()
{
    QFETCH(QStringList, line);
    QFETCH(QStringList, expected);
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (zsh.isEmpty())
        QSKIP("zsh is not installed: its completion is not tried here");
    const QString script = QStringLiteral(
        "compadd() { [[ $1 == -a ]] && print -l -- ${(P)2} }; _arguments() { return 1 }; "
        "source \"$1\"; __axtune_cli_prog=$2; shift 2; __axtune_cli_line=(\"$@\"); "
        "__axtune_cli_current=$#__axtune_cli_line; __axtune_cli_models");
    // m_cli is passed twice: as $2 it becomes the program to ask, and after "shift 2" the second
    // one is the first word of the line. Zsh arrays count from 1, so the line's length is also the
    // index of its last word, the one being completed.
    const Run r = installtest::run(zsh,
                                   QStringList{QStringLiteral("-f"), QStringLiteral("-c"), script, QStringLiteral("_"),
                                               kZsh, m_cli, m_cli} + line,
                                   {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("HOME=") + shellHome()});
    // A failing status is accepted only for a row that expects no models; the comparison below
    // then decides.
    QVERIFY2(r.status == 0 || expected.isEmpty(), qPrintable(r.text()));
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), expected);
}

void TestInstallShell::depsNamesTheCommandWithoutRootOrSudo()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty())
        QSKIP("sudo is installed: tools/deps.sh would ask it");
    // As root, the script runs as nobody; otherwise as this user.
    QStringList command{QStringLiteral(AXTUNE_SOURCE_DIR "/tools/deps.sh"), QStringLiteral("--demo"),
                        QStringLiteral("axtune-no-such-package")};
    // Root could install packages itself, and the test is about a user who cannot. setpriv changes
    // the user and group ids and drops the supplementary groups, then runs the script with its
    // arguments unchanged.
    if (getuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: cannot try the script as another user");
        command = QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")} + command;
    }
    // The first entry is the program and the rest its arguments. As root that makes setpriv the
    // program and the script one of its arguments.
    const Run r = installtest::run(command.first(), command.mid(1));
    QCOMPARE(r.status, 1);
    const QString err = QString::fromUtf8(r.err);
    // The line break right after the name shows that no further package is listed as missing.
    QVERIFY2(err.contains(QStringLiteral("missing Debian packages: axtune-no-such-package\n")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("apt-get install -y --no-install-recommends axtune-no-such-package")),
             qPrintable(err));
}

// Starts a QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is declared in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestInstallShell)
#include "tst_install_shell.moc"
