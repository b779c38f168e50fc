// Axtune installed as a user gets it: the build installed with cmake --install
// into a scratch prefix, another program built against that prefix, and the
// Debian package made by CPack unpacked with dpkg -x into a scratch root. The
// installed programs run from there against the simulated drive on a pty,
// with nothing of the build tree on their library path.
#include "InstallRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using installtest::Run;
using installtest::SimulatedDrive;

namespace {

// The desktop entry, the metainfo file and the icons are all named after this id, so changing it
// here changes the paths that several tests look for.
const QString kAppId = QStringLiteral("org.axtune.Axtune");
// Register 5 of the sample models: 1..1000, factory value 40.
const QString kPreset = QStringLiteral("5=777");

// A file that cannot be opened reads as an empty string, so a missing file shows up in the caller
// as a failed contains or startsWith check.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lines of a program's output, without their line ends (CR LF in a
// parameter file).
QStringList lines(const QByteArray &out)
{
    QStringList l = QString::fromUtf8(out).split(u'\n');
    // Trimming takes blanks and the CR from both ends of a line, so "5=777\r" compares equal to
    // "5=777". The text after the last line end stays in the list as an empty entry.
    for (QString &s : l)
        s = s.trimmed();
    return l;
}

// The message for a failed run: the status, then stdout followed by stderr. A run that timed out
// or did not start shows as status -1 with the reason that run() put into err.
QString fail(const Run &r) { return QStringLiteral("status %1: %2").arg(r.status).arg(r.text()); }

// The libraries a program loads, as the dynamic loader resolves them for it
// (soname -> path; "not found" when it finds none), without running it.
QMap<QString, QString> resolvedLibraries(const QString &program)
{
    // With this variable set the dynamic loader prints what it would load and exits before main,
    // as ldd does. The bare LD_LIBRARY_PATH takes that variable out of the child's environment, so
    // the result rests on the run path inside the file and the system's own library folders.
    const Run r = installtest::run(program, {}, {QStringLiteral("LD_TRACE_LOADED_OBJECTS=1"),
                                                QStringLiteral("LD_LIBRARY_PATH")});
    QMap<QString, QString> libs;
    // "libA.so => /usr/lib/libA.so (0x7f00)" gives libA.so and its path. Lines without an arrow,
    // such as the one for the kernel's vdso, do not match and are left out. "not found" stands
    // before \S+ in the choice, since \S+ would capture just "not".
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\S+) => (not found|\S+))"));
    for (const QString &l : QString::fromUtf8(r.out).split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            libs.insert(m.captured(1), m.captured(2));
    }
    return libs;
}

// The sonames an ELF file names itself (its NEEDED entries), by readelf.
QStringList neededLibraries(const QString &file)
{
    // This lists only what the file asks for directly. The loader's listing above also holds the
    // libraries of libraries, which are for other packages to declare.
    const Run r = installtest::run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    QStringList needed;
    static const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    for (auto it = entry.globalMatch(QString::fromUtf8(r.out)); it.hasNext();)
        needed << it.next().captured(1);
    return needed;
}

// The Debian package that ships a file, by dpkg -S; merged /usr means the
// loader's /lib path may be registered as /usr/lib or the other way round.
QString owningPackage(const QString &path)
{
    QStringList tries{path};
    // /usr/lib/libA.so is also tried as /lib/libA.so (mid(4) cuts "/usr" off), and /lib/libA.so as
    // /usr/lib/libA.so.
    tries << (path.startsWith(QLatin1String("/usr/")) ? path.mid(4) : QStringLiteral("/usr") + path);
    // Last comes the path with its symbolic links resolved, for a link that dpkg has no record of
    // although it knows the file behind it.
    tries << QFileInfo(path).canonicalFilePath();
    for (const QString &p : tries) {
        const Run r = installtest::run(QStringLiteral("dpkg"), {QStringLiteral("-S"), p});
        // dpkg answers "libA:amd64: /usr/lib/libA.so" or, without an architecture, "libA:
        // /usr/lib/libA.so"; the text before the first colon is the package name in both. The
        // first spelling that dpkg knows wins, and an empty result means it knew none.
        if (r.status == 0)
            return QString::fromUtf8(r.out).section(u':', 0, 0).trimmed();
    }
    return {};
}

} // namespace

// The tests build on one installation made by initTestCase, and the package tests on one unpacked
// package. Qt Test runs the slots in the order they are declared here, so that order is part of
// how they work.
class TestInstallPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void iconsAreDrawnAtTheirSize_data();
    void iconsAreDrawnAtTheirSize();
    void programsLoadTheInstalledLibraries_data();
    void programsLoadTheInstalledLibraries();
    void desktopEntryNamesWhatIsInstalled();
    void metainfoValidatesAndNamesThisRelease();
    void installedCliReadsTheDriveWithTheInstalledDatabase();
    void anotherProgramBuildsAgainstTheLibraries();
    // This has to stay ahead of the two slots after it: it fills m_deb and m_root, and they skip
    // themselves while m_root is empty.
    void debianPackageInstallsAndReadsTheDrive();
    void packageKeepsTheUsersDatabaseOverAReinstall();
    void packageHasDebiansCopyrightAndChangelog();

private:
    QString m_work;   // this test's scratch folder
    QString m_prefix; // cmake --install goes here
    QString m_deb;    // the package CPack made
    QString m_root;   // where it was unpacked
};

// Qt Test calls this once before the other slots and runs none of them if it fails, so they can
// take the installed prefix for granted.
void TestInstallPackage::initTestCase()
{
    m_work = QDir::currentPath();
    m_prefix = m_work + QStringLiteral("/prefix");
    // The installed programs keep the user's files here, not in this
    // machine's home folder.
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QString dir = m_work + QStringLiteral("/home/") + QLatin1String(var);
        // Emptied on each run, so a database copy left by an earlier run cannot be picked up as
        // the user's.
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        // Set in this process, the variable reaches the programs under test because run() and
        // QProcess hand the environment on to their children.
        qputenv(var, QFile::encodeName(dir));
    }
    // Without this, a file that is no longer installed would still be found from an earlier run
    // and its check would pass.
    QDir(m_prefix).removeRecursively();
    const Run r = installtest::run(QStringLiteral(AXTUNE_CMAKE),
                                   {QStringLiteral("--install"), QStringLiteral(AXTUNE_BUILD_DIR),
                                    QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
}

void TestInstallPackage::installedFiles_data()
{
    const QString lib = QStringLiteral(AXTUNE_LIBDIR);
    QTest::addColumn<QString>("path");
    // Paths are relative to the prefix, and each one is also the name of its row, so a failure
    // names the file. AXTUNE_LIBDIR is relative too, since installedFiles() puts the prefix in
    // front of it.
    for (const char *p : {"bin/Axtune", "bin/axtune-cli", "bin/drivesim", "share/axtune/LumoDB.db",
                          "include/axtune/plot/Plotix.h", "include/axtune/linkport/CLinkport.h",
                          "share/man/man1/axtune-cli.1", "share/bash-completion/completions/axtune-cli",
                          "share/zsh/vendor-completions/_axtune-cli", "share/doc/axtune/README.md",
                          "share/doc/axtune/docs/main-window.png", "share/doc/axtune/copyright",
                          "share/doc/axtune/changelog.Debian.gz", "share/axtune/translations/axtune_en.qm"})
        QTest::newRow(p) << QString::fromLatin1(p);
    for (const char *name : {"Plotix", "Linkport"}) {
        const QString n = QString::fromLatin1(name);
        QTest::newRow(name) << QStringLiteral("%1/lib%2.so").arg(lib, n);
        QTest::newRow(qPrintable(n + QStringLiteral(" package")))
            << QStringLiteral("%1/cmake/%2/%2Config.cmake").arg(lib, n);
    }
    QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(kAppId);
    QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId);
    QTest::newRow("scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId);
}

void TestInstallPackage::installedFiles()
{
    QFETCH(QString, path);
    const QFileInfo f(m_prefix + u'/' + path);
    // The size is checked as well, so a file that was created but never filled does not count as
    // installed.
    QVERIFY2(f.isFile() && f.size() > 0, qPrintable(f.filePath()));
}

void TestInstallPackage::iconsAreDrawnAtTheirSize_data()
{
    QTest::addColumn<int>("size");
    for (int s : {16, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestInstallPackage::iconsAreDrawnAtTheirSize()
{
    QFETCH(int, size);
    // Both %2 marks are filled by the one arg(size): 48 gives
    // hicolor/48x48/apps/org.axtune.Axtune.png.
    const QString path = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix).arg(size).arg(kAppId);
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn, not blank: the badge's corners are clear, its middle is not.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    // At size 16 this is the pixel (8, 8). A fully transparent picture would pass the size and
    // corner checks and is caught only here.
    QVERIFY(qAlpha(icon.pixel(size / 2, size / 2)) > 0);
}

void TestInstallPackage::programsLoadTheInstalledLibraries_data()
{
    QTest::addColumn<QString>("program");
    for (const char *p : {"Axtune", "axtune-cli", "drivesim"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

void TestInstallPackage::programsLoadTheInstalledLibraries()
{
    QFETCH(QString, program);
    // The loader may name a library through a link or a path with ".." in it, so both sides are
    // made canonical before they are compared as strings.
    const QString libDir = QDir(m_prefix + QStringLiteral("/" AXTUNE_LIBDIR)).canonicalPath();
    const QMap<QString, QString> libs = resolvedLibraries(m_prefix + QStringLiteral("/bin/") + program);
    QVERIFY2(!libs.isEmpty(), "the loader listed no library");
    for (auto it = libs.cbegin(); it != libs.cend(); ++it) {
        QVERIFY2(it.value() != QLatin1String("not found"), qPrintable(it.key() + QStringLiteral(" not found")));
        // Ours come from the prefix, never from the build tree.
        if (it.key().startsWith(QLatin1String("libPlotix")) || it.key().startsWith(QLatin1String("libLinkport")))
            QCOMPARE(QFileInfo(it.value()).canonicalPath(), libDir);
    }
    // The loop checks where our libraries come from only if they are listed, so a program that had
    // lost its link to them would pass it. For these two programs the libraries must be there;
    // drivesim is free to use them or not.
    if (program != QLatin1String("drivesim")) {
        QVERIFY(libs.contains(QStringLiteral("libPlotix.so")));
        QVERIFY(libs.contains(QStringLiteral("libLinkport.so")));
    }
}

void TestInstallPackage::desktopEntryNamesWhatIsInstalled()
{
    const QString entry = readText(QStringLiteral("%1/share/applications/%2.desktop").arg(m_prefix, kAppId));
    // Finds the first line that starts with the key, anywhere in the file. The multiline option
    // lets ^ and $ match at each line instead of only at the ends of the text. A key that is
    // absent gives an empty string.
    const auto value = [&](const QString &key) {
        const auto m = QRegularExpression(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption)
                           .match(entry);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    };
    QCOMPARE(value(QStringLiteral("Type")), QStringLiteral("Application"));
    // The menu starts a program of the package, and shows its icon.
    const QString exec = value(QStringLiteral("Exec")).section(u' ', 0, 0);
    // Exec may carry arguments after the program, so only its first word is looked up in the
    // prefix's bin folder.
    QVERIFY2(QFileInfo(m_prefix + QStringLiteral("/bin/") + exec).isExecutable(), qPrintable(exec));
    const QString icon = value(QStringLiteral("Icon"));
    QVERIFY2(QFileInfo::exists(QStringLiteral("%1/share/icons/hicolor/scalable/apps/%2.svg").arg(m_prefix, icon)),
             qPrintable(icon));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        const Run r = installtest::run(validator, {QStringLiteral("%1/share/applications/%2.desktop").arg(m_prefix, kAppId)});
        // A zero status is not enough: a remark on stdout fails the test too.
        QVERIFY2(r.status == 0 && r.out.isEmpty(), qPrintable(fail(r)));
    }
}

void TestInstallPackage::metainfoValidatesAndNamesThisRelease()
{
    const QString path = QStringLiteral("%1/share/metainfo/%2.metainfo.xml").arg(m_prefix, kAppId);
    const QString xml = readText(path);
    QVERIFY(xml.contains(QStringLiteral("<id>%1</id>").arg(kAppId)));
    QVERIFY(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(kAppId)));
    // The newest release listed is the version being installed.
    const auto release = QRegularExpression(QStringLiteral("<release\\s+version=\"([^\"]+)\"")).match(xml);
    // match() stops at the first release element in the file, so the list has to run from newest
    // to oldest for the comparison below to hold.
    QVERIFY(release.hasMatch());
    QCOMPARE(release.captured(1), QStringLiteral(AXTUNE_VERSION));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    // The checks above have already run at this point; what is skipped is only the validation by
    // the outside tool.
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (package appstream, see tools/deps.sh)");
    const Run r = installtest::run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
}

void TestInstallPackage::installedCliReadsTheDriveWithTheInstalledDatabase()
{
    // The installed program has no database beside it: it reads the models
    // from share/axtune/LumoDB.db of its prefix.
    QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/LumoDB.db")));
    // The drive starts with register 5 at 777 while the factory value is 40. Reading 777 back
    // therefore shows that the value came over the port and was not filled in from the database.
    SimulatedDrive drive({QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--set"), kPreset});
    QVERIFY2(!drive.path().isEmpty(), qPrintable(drive.error()));
    const QString cli = m_prefix + QStringLiteral("/bin/axtune-cli");
    const Run r = installtest::run(cli, {QStringLiteral("params"), QStringLiteral("read"), QStringLiteral("--port"),
                                         drive.path(), QStringLiteral("--device"), QStringLiteral("1"),
                                         QStringLiteral("--model"), QStringLiteral("KTA_X")},
                                   {QStringLiteral("LD_LIBRARY_PATH")});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    // Whole lines are compared, so a line such as "15=777" does not pass for register 5.
    QVERIFY2(lines(r.out).contains(kPreset), r.out.constData());
}

void TestInstallPackage::anotherProgramBuildsAgainstTheLibraries()
{
    // The consumer is compiled as this build is (a sanitizer build's libraries
    // need their runtime in the program too).
    const QString build = m_work + QStringLiteral("/consumer-build");
    // A cache from an earlier configure could still hold the old package paths and compiler, so
    // the build starts from nothing.
    QDir(build).removeRecursively();
    // CMAKE_PREFIX_PATH points the package search at the scratch prefix, where the Config.cmake
    // files checked in installedFiles() lie. The flags go to the linker as well as the compiler,
    // because a sanitizer has to be named at both steps.
    Run r = installtest::run(QStringLiteral(AXTUNE_CMAKE),
                             {QStringLiteral("-G"), QStringLiteral(AXTUNE_GENERATOR),
                              QStringLiteral("-S"), QStringLiteral(AXTUNE_CONSUMER_SOURCE), QStringLiteral("-B"), build,
                              QStringLiteral("-DCMAKE_PREFIX_PATH=") + m_prefix,
                              QStringLiteral("-DCMAKE_CXX_COMPILER=" AXTUNE_CXX_COMPILER),
                              QStringLiteral("-DCMAKE_CXX_FLAGS=" AXTUNE_CONSUMER_FLAGS),
                              QStringLiteral("-DCMAKE_EXE_LINKER_FLAGS=" AXTUNE_CONSUMER_FLAGS)});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    // Compiling gets four minutes in place of the default two; the two empty braces leave
    // environment and working folder as they are.
    r = installtest::run(QStringLiteral(AXTUNE_CMAKE), {QStringLiteral("--build"), build}, {}, {}, 240000);
    QVERIFY2(r.status == 0, qPrintable(fail(r)));

    SimulatedDrive drive({QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--set"), kPreset});
    QVERIFY2(!drive.path().isEmpty(), qPrintable(drive.error()));
    // The part of the preset before '=' is the register, "5". The consumer should then print
    // "5=777 plot 320x200", which takes a register read through Linkport and a picture drawn by
    // Plotix, so one line covers both libraries.
    r = installtest::run(build + QStringLiteral("/consumer"), {drive.path(), kPreset.section(u'=', 0, 0)},
                         {QStringLiteral("LD_LIBRARY_PATH")});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), kPreset + QStringLiteral(" plot 320x200"));
}

void TestInstallPackage::debianPackageInstallsAndReadsTheDrive()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed: the Debian package is neither built nor tried here");
    const QString out = m_work + QStringLiteral("/deb");
    // The folder must start empty, as the count below expects exactly one package and one of
    // another version would also match the pattern.
    QDir(out).removeRecursively();
    Run r = installtest::run(QStringLiteral(AXTUNE_CPACK),
                             {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                              QStringLiteral(AXTUNE_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out},
                             {}, {}, 240000);
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    const QStringList debs = QDir(out).entryList({QStringLiteral("axtune_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = out + u'/' + debs.first();

    const QString root = m_work + QStringLiteral("/root");
    QDir(root).removeRecursively();
    // dpkg -x only unpacks the files: it needs no root rights, registers nothing with the system
    // and runs no maintainer scripts.
    r = installtest::run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    // Set only once unpacking has succeeded, so the later tests never work on a half-filled root.
    // It is done before the remaining checks, so those tests still run if one of the checks here
    // fails or skips.
    m_deb = deb;
    m_root = root;
    const QString cli = root + QStringLiteral("/usr/bin/axtune-cli");
    r = installtest::run(cli, {QStringLiteral("--version")}, {QStringLiteral("LD_LIBRARY_PATH")});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), QStringLiteral("axtune-cli " AXTUNE_VERSION));

    {
        // The surrounding braces end the simulated drive's process here, before the dependency
        // checks, which have no use for it.
        SimulatedDrive drive({QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--set"), kPreset});
        QVERIFY2(!drive.path().isEmpty(), qPrintable(drive.error()));
        r = installtest::run(cli, {QStringLiteral("params"), QStringLiteral("read"), QStringLiteral("--port"),
                                   drive.path(), QStringLiteral("--device"), QStringLiteral("1"),
                                   QStringLiteral("--model"), QStringLiteral("KTA_X")},
                             {QStringLiteral("LD_LIBRARY_PATH")});
        QVERIFY2(r.status == 0, qPrintable(fail(r)));
        QVERIFY2(lines(r.out).contains(kPreset), r.out.constData());
    }

    // Every library a program or library of the package names itself comes
    // with the package or from a package it depends on. (A sanitizer build's
    // runtime is that build's own and is no package's business.)
    r = installtest::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    QSet<QString> depends;
    // "libA (>= 1.2), libB" becomes the set {libA, libB}: the version condition goes with
    // everything after the first blank. Of alternatives written "a | b" only the first is kept.
    for (const QString &d : QString::fromUtf8(r.out).split(u','))
        depends.insert(d.trimmed().section(u' ', 0, 0));
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        QSKIP("readelf is not installed: the package's dependencies are not checked");
    QStringList elves;
    for (const QString &p : {QStringLiteral("Axtune"), QStringLiteral("axtune-cli"), QStringLiteral("drivesim")})
        elves << root + QStringLiteral("/usr/bin/") + p;
    for (const QString &l : QDir(root + QStringLiteral("/usr/" AXTUNE_LIBDIR))
                                .entryList({QStringLiteral("lib*.so")}, QDir::Files))
        elves << root + QStringLiteral("/usr/" AXTUNE_LIBDIR "/") + l;
    // Three programs and two libraries. The count guards the folder listing above: if its pattern
    // matched nothing, the loop below would just check less and still pass.
    QCOMPARE(elves.size(), 5);
    // Matches names such as libasan.so.8 or libubsan.so.1; the dot after "san" keeps longer names
    // out.
    static const QRegularExpression sanitizer(QStringLiteral("^lib(a|ub|t|l)san\\."));
    for (const QString &elf : elves) {
        // A program is resolved by itself, a library through the listing of axtune-cli, which
        // loads it. A soname that a library needs but that listing does not hold comes back empty
        // from value() and fails the check below.
        const QMap<QString, QString> resolved = resolvedLibraries(elf.contains(QLatin1String("/bin/")) ? elf : cli);
        for (const QString &soname : neededLibraries(elf)) {
            // Our own two libraries travel inside this package, so Depends has no entry for them.
            if (soname.contains(sanitizer) || soname.startsWith(QLatin1String("libPlotix")) ||
                soname.startsWith(QLatin1String("libLinkport")))
                continue;
            const QString path = resolved.value(soname);
            QVERIFY2(!path.isEmpty() && path != QLatin1String("not found"), qPrintable(elf + u' ' + soname));
            const QString package = owningPackage(path);
            QVERIFY2(!package.isEmpty(), qPrintable(soname + QStringLiteral(": no package ships ") + path));
            QVERIFY2(depends.contains(package),
                     qPrintable(QStringLiteral("%1 needs %2 of package %3, which Depends does not name")
                                    .arg(QFileInfo(elf).fileName(), soname, package)));
        }
    }
}

// What lintian asks of every package first: a machine-readable copyright
// file and the changelog, compressed without a name or time stamp, naming
// this version.
void TestInstallPackage::packageHasDebiansCopyrightAndChangelog()
{
    if (m_root.isEmpty())
        QSKIP("no Debian package was unpacked (see debianPackageInstallsAndReadsTheDrive)");
    const QString doc = m_root + QStringLiteral("/usr/share/doc/axtune/");
    const QString copyright = readText(doc + QStringLiteral("copyright"));
    // The text must be the very first line, line end included. An unreadable file, which reads as
    // empty, fails here as well.
    QVERIFY2(copyright.startsWith(
                 QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")),
             qPrintable(copyright.left(200)));
    // The leading line feed ties each field name to the start of a line, so the same words in the
    // middle of a licence text do not count.
    for (const char *field : {"\nUpstream-Name: Axtune\n", "\nFiles: *\n", "\nCopyright: ", "\nLicense: "})
        QVERIFY2(copyright.contains(QLatin1String(field)), field);

    QFile gz(doc + QStringLiteral("changelog.Debian.gz"));
    QVERIFY(gz.open(QIODevice::ReadOnly));
    const QByteArray head = gz.read(10);
    // Guards the accesses by index below: a file shorter than the fixed gzip header ends the test
    // here.
    QCOMPARE(head.size(), 10);
    // gzip's magic, deflate, no file name or other extra field, no time.
    QCOMPARE(head.left(3), QByteArray("\x1f\x8b\x08", 3));
    // Byte 3 holds the header's flags and bytes 4 to 7 the time. With all of them zero, the header
    // does not change with the moment or the file name it was packed under.
    QCOMPARE(int(head[3]), 0);
    QCOMPARE(head.mid(4, 4), QByteArray(4, '\0'));
    const Run r = installtest::run(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz.fileName()});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    const QString changelog = QString::fromUtf8(r.out);
    QVERIFY2(changelog.startsWith(QStringLiteral("axtune (" AXTUNE_VERSION ") ")), qPrintable(changelog.left(80)));
    // The line that closes a changelog entry: one blank before the dashes, a name, an address in
    // angle brackets, exactly two blanks, then the date with its zone offset. The multiline option
    // lets it match at a line inside the text.
    static const QRegularExpression trailer(
        QStringLiteral(R"(^ -- [^<>]+ <[^<>@]+@[^<>]+>  \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4}$)"),
        QRegularExpression::MultilineOption);
    QVERIFY2(trailer.match(changelog).hasMatch(), qPrintable(changelog));
}

// Compares the list of models the program reports at three moments: on first use, after a table
// was added to the user's copy, and after the package was unpacked over itself. The list is read
// from the program's own message, so the test sees which database it really uses.
void TestInstallPackage::packageKeepsTheUsersDatabaseOverAReinstall()
{
    if (m_root.isEmpty())
        QSKIP("no package was unpacked");
    const QString cli = m_root + QStringLiteral("/usr/bin/axtune-cli");
    // Read from the variable that initTestCase set, so the test looks in the same folder as the
    // program, which inherits it.
    const QString copy = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Axtune/LumoDB.db");
    // Without --model the program names the models of the database it uses,
    // before it opens any port.
    const auto models = [&] {
        // /dev/null is no folder, so no port can exist under this path. The run is expected to end
        // with status 2 and a message on stderr, of which the part after "holds " is the list.
        // Another status returns the full failure text, which then shows in the failed check.
        const Run r = installtest::run(cli, {QStringLiteral("params"), QStringLiteral("read"), QStringLiteral("--port"),
                                             QStringLiteral("/dev/null/none"), QStringLiteral("--device"),
                                             QStringLiteral("1")},
                                       {QStringLiteral("LD_LIBRARY_PATH")});
        return r.status == 2 ? QString::fromUtf8(r.err).section(QStringLiteral("holds "), 1).trimmed() : fail(r);
    };
    // Earlier tests have run the installed program with the same data folder and may have left a
    // copy; without one, the next call has to make it.
    QFile::remove(copy);
    const QString sampleModels = models();
    QVERIFY2(sampleModels.contains(QStringLiteral("KTA_X")), qPrintable(sampleModels));
    QVERIFY2(QFileInfo(copy).isFile(), "the user's copy of the database was not made on first use");

    // A model the user added to the copy, as with sqlite3.
    {
        // A named connection in a block of its own: db and q must be gone before removeDatabase()
        // is called, as Qt complains about a connection still in use and leaves its queries
        // unusable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("user-copy"));
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The new table takes its columns and rows from KTB's, and its name is what makes KTF turn
        // up in the program's list.
        QVERIFY2(q.exec(QStringLiteral("Create Table ParametersTableKTF As Select * From ParametersTableKTB")),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("user-copy"));
    const QString withKtf = models();
    // The second condition shows that the list has changed, so a KTF already among the sample
    // models would not pass for the added one.
    QVERIFY2(withKtf.contains(QStringLiteral("KTF")) && withKtf != sampleModels, qPrintable(withKtf));

    // The package unpacked again, as an update installs it: the user's copy
    // stays as it is.
    const Run r = installtest::run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_deb, m_root});
    QVERIFY2(r.status == 0, qPrintable(fail(r)));
    // The whole list is compared, not just KTF, so a model lost or added by the second unpacking
    // fails too.
    QCOMPARE(models(), withKtf);
}

// QProcess and the SQL driver need an application object but no display; QImage reads the icons
// without one.
QTEST_GUILESS_MAIN(TestInstallPackage)
#include "tst_install_package.moc"
