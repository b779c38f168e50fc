// The windows in English: which language a locale or --lang chooses, the
// translation file against the sources (every text of the windows in it and
// translated, no text there that the sources lost), and real windows of a
// started program showing English once English is chosen.
#include "AppFixture.h"
#include "TsFile.h"

#include "link/CPortSource.h"
#include "ui/CChildDialog.h"
#include "ui/Language.h"
#include "ui/ProgramDir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using language::Language;
// Test columns and QFETCH carry values as QVariant, which needs a declared meta type before
// Language can be a column.
Q_DECLARE_METATYPE(Language)

namespace {
// Every text a user reads in w and its children, each with where it is:
// titles, labels, buttons, group and tab titles, list headers, combo box
// entries and menu entries.
QStringList shownTexts(QWidget *w)
{
    // Each entry reads "objectName kind: text", so a button okButton showing OK becomes "okButton
    // button: OK". windowInEitherLanguage relies on the ": " in front of the text when it looks
    // for an expected one.
    QStringList texts;
    auto add = [&texts](const QObject *o, const QString &what, const QString &text) {
        if (!text.isEmpty())
            texts << QStringLiteral("%1 %2: %3").arg(o->objectName(), what, text);
    };
    // findChildren leaves out w itself, so it is put in front; otherwise the window's own title
    // and actions would be missed.
    QList<QWidget *> all = w->findChildren<QWidget *>();
    all.prepend(w);
    for (QWidget *c : all) {
        // A child widget's window title is not displayed unless it is a window. The root is asked
        // in any case, since isWindow() is false for a window embedded in another.
        if (c->isWindow() || c == w)
            add(c, QStringLiteral("title"), c->windowTitle());
        if (auto *l = qobject_cast<QLabel *>(c))
            add(l, QStringLiteral("label"), l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            add(b, QStringLiteral("button"), b->text());
        if (auto *g = qobject_cast<QGroupBox *>(c))
            add(g, QStringLiteral("group"), g->title());
        if (auto *t = qobject_cast<QTabWidget *>(c))
            for (int i = 0; i < t->count(); ++i)
                add(t, QStringLiteral("tab"), t->tabText(i));
        // A header without a model has no titles to ask for. The header's own orientation picks
        // column titles or row labels.
        if (auto *h = qobject_cast<QHeaderView *>(c); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                add(h, QStringLiteral("header"),
                    h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString());
        if (auto *cb = qobject_cast<QComboBox *>(c))
            for (int i = 0; i < cb->count(); ++i)
                add(cb, QStringLiteral("entry"), cb->itemText(i));
        // A menu's entries are its actions, so they are found here without opening the menu.
        for (QAction *a : c->actions())
            add(a, QStringLiteral("action"), a->text());
        if (auto *m = qobject_cast<QMenu *>(c))
            add(m, QStringLiteral("menu"), m->title());
        // A message given to showMessage() is drawn by the status bar itself and sits in no child
        // label, so the label check above cannot see it.
        if (auto *s = qobject_cast<QStatusBar *>(c))
            add(s, QStringLiteral("message"), s->currentMessage());
    }
    return texts;
}

// Keeps the whole entry, not only its text, so that a failure names the widget it came from. The
// object name is searched as well.
QStringList chineseOf(const QStringList &texts)
{
    QStringList found;
    for (const QString &t : texts)
        if (hasChinese(t))
            found << t;
    return found;
}

// The identity of a message when two files are compared: the same source text in two contexts is
// two messages, while translation and state play no part.
QString key(const TsMessage &m) { return m.context + QStringLiteral(" | ") + m.source; }
} // namespace

// Qt Test runs the private slots as tests, once for each row of the matching _data slot, and
// cleanup() after each run. Only windowInEitherLanguage starts a program; the other tests call the
// language functions or read the translation files directly.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void localeChoosesLanguage_data();
    void localeChoosesLanguage();
    void langOption_data();
    void langOption();
    void translationFoundBesideOrInstalled();

    void everyTextTranslated();
    void sourcesHaveNoTextTheFileLacks();

    void windowInEitherLanguage_data();
    void windowInEitherLanguage();

private:
    // The program started in lang (m_app stays empty after a failure).
    void start(Language lang);
    QWidget *open(int command);

    // Filled by start() and emptied by cleanup(). It stays null in tests that start no program,
    // which is why cleanup() checks it.
    std::unique_ptr<AppFixture> m_app;
};

void TestLanguage::cleanup()
{
    if (m_app) {
        // The list has to be taken before the next line, which destroys the fixture that holds the
        // dialogs.
        const QStringList unexpected = m_app->dialogs.reset();
        m_app.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    }
    // These settings belong to the process, not to the fixture, and would reach the next test. The
    // program path source, for one, would go on naming a temporary folder that has been removed.
    CPortSource::setSystemReader(nullptr);
    programdir::setProgramPathSource(nullptr);
    // Both the chosen and the installed language go back to Chinese, so a test that follows an
    // English run does not inherit English.
    CAxtuneApp::ChooseLanguage({QStringLiteral("--lang"), QStringLiteral("zh")});
    language::Install(Language::Chinese);
}

void TestLanguage::localeChoosesLanguage_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<Language>("expected");
    // A null text stands for a variable that is not set. The last row passes "" instead, which is
    // set but empty, and expects it to be passed over in the same way.
    const QString none;
    QTest::newRow("en_US") << none << none << "en_US.UTF-8" << Language::English;
    QTest::newRow("zh_CN") << none << none << "zh_CN.UTF-8" << Language::Chinese;
    QTest::newRow("zh_CN.GBK") << none << none << "zh_CN.GBK" << Language::Chinese;
    QTest::newRow("zh_TW") << none << none << "zh_TW.UTF-8" << Language::Chinese;
    QTest::newRow("German: English") << none << none << "de_DE.UTF-8" << Language::English;
    QTest::newRow("language only") << none << none << "en" << Language::English;
    QTest::newRow("modifier") << none << none << "zh_CN@pinyin" << Language::Chinese;
    // C and POSIX name no language, so the texts stay in Chinese as the sources have them; German
    // does name one, and any named language but Chinese gets English.
    QTest::newRow("C: as written") << none << none << "C.UTF-8" << Language::Chinese;
    QTest::newRow("POSIX") << none << none << "POSIX" << Language::Chinese;
    QTest::newRow("nothing set") << none << none << none << Language::Chinese;
    // The language part has to be compared as a whole: a test for the prefix "zh" would take this
    // one for Chinese.
    QTest::newRow("zhx is not zh") << none << none << "zhx_CN" << Language::English;
    // LC_ALL alone says Chinese here, against two variables that say English, so the row fails if
    // either of those is asked first.
    QTest::newRow("LC_ALL first") << "zh_CN.UTF-8" << "en_US.UTF-8" << "en_US.UTF-8" << Language::Chinese;
    QTest::newRow("LC_MESSAGES before LANG") << none << "en_GB.UTF-8" << "zh_CN.UTF-8" << Language::English;
    QTest::newRow("empty LC_ALL skipped") << "" << none << "en_US.UTF-8" << Language::English;
}

void TestLanguage::localeChoosesLanguage()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(Language, expected);
    const QHash<QString, QString> env{{QStringLiteral("LC_ALL"), lcAll},
                                      {QStringLiteral("LC_MESSAGES"), lcMessages},
                                      {QStringLiteral("LANG"), lang}};
    // The lookup is handed in as a function, so the rows need not change the real environment. A
    // name missing from env gives a null text, the same as a variable that is not set.
    const QString name = language::MessagesLocaleName(
        [&env](const char *var) { return env.value(QString::fromLatin1(var)); });
    QCOMPARE(language::FromLocaleName(name), expected);
}

void TestLanguage::langOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("expected"); // -1: none chosen
    QTest::addColumn<QStringList>("left");
    const QStringList prog{QStringLiteral("Axtune")};
    QTest::newRow("en") << QStringList{"Axtune", "--lang", "en"} << true << int(Language::English) << prog;
    QTest::newRow("zh=") << QStringList{"Axtune", "--lang=zh"} << true << int(Language::Chinese) << prog;
    QTest::newRow("region") << QStringList{"Axtune", "--lang", "zh_CN"} << true << int(Language::Chinese) << prog;
    // Both spellings in one call: zh is taken first, then en replaces it. Both options disappear,
    // three arguments in all, and --db keeps its value and place.
    QTest::newRow("last wins") << QStringList{"Axtune", "--lang", "zh", "--db", "x.db", "--lang=en"} << true
                               << int(Language::English) << QStringList{"Axtune", "--db", "x.db"};
    QTest::newRow("none") << QStringList{"Axtune", "--db", "x.db"} << true << -1
                          << QStringList{"Axtune", "--db", "x.db"};
    // A refused value is still removed together with its option, so only the program name is left.
    QTest::newRow("unknown") << QStringList{"Axtune", "--lang", "fr"} << false << -1 << prog;
    // The code must not be cut to its first two letters, which would turn "eng" into "en".
    QTest::newRow("three letters") << QStringList{"Axtune", "--lang", "eng"} << false << -1 << prog;
    QTest::newRow("empty=") << QStringList{"Axtune", "--lang="} << false << -1 << prog;
    // With no value after it the option stays in the list, unlike in the refusals above.
    QTest::newRow("no value") << QStringList{"Axtune", "--lang"} << false << -1 << QStringList{"Axtune", "--lang"};
}

void TestLanguage::langOption()
{
    QFETCH(QStringList, args);
    QFETCH(bool, accepted);
    QFETCH(int, expected);
    QFETCH(QStringList, left);
    std::optional<Language> chosen;
    // TakeLanguageOption edits args in place, so the last comparison sees what it left there. An
    // empty return text means accepted.
    const QString problem = language::TakeLanguageOption(args, &chosen);
    QCOMPARE(problem.isEmpty(), accepted);
    if (!accepted)
        QVERIFY2(problem.contains(QLatin1String("--lang")), qPrintable(problem));
    // -1 stands for an optional without a value, so a refusal also has to leave chosen unset.
    QCOMPARE(chosen ? int(*chosen) : -1, expected);
    QCOMPARE(args, left);
}

// The build folder keeps the translation in translations/ beside the program,
// an installation in ../share/axtune/translations/ from it.
void TestLanguage::translationFoundBesideOrInstalled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    // Only the path is made up; no program file is created at it. root is captured by value, so
    // the function does not depend on this local.
    programdir::setProgramPathSource([root] { return root + QStringLiteral("/usr/bin/Axtune"); });
    QVERIFY(QDir(root).mkpath(QStringLiteral("usr/bin")));
    // The program's folder exists but neither place holds a translation yet, and the answer is an
    // empty path.
    QCOMPARE(language::EnglishTranslationFile(), QString());

    QVERIFY(QDir(root).mkpath(QStringLiteral("usr/share/axtune/translations")));
    const QString installed = root + QStringLiteral("/usr/share/axtune/translations/axtune_en.qm");
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_QM_FILE), installed));
    QCOMPARE(language::EnglishTranslationFile(), installed);

    QVERIFY(QDir(root).mkpath(QStringLiteral("usr/bin/translations")));
    // The installed copy stays where it is, so this step also shows that the file beside the
    // program wins when both exist.
    const QString beside = root + QStringLiteral("/usr/bin/translations/axtune_en.qm");
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_QM_FILE), beside));
    QCOMPARE(language::EnglishTranslationFile(), beside);
}

void TestLanguage::everyTextTranslated()
{
    QList<TsMessage> messages;
    QString error;
    QVERIFY2(readTsFile(QStringLiteral(AXTUNE_TS_FILE), &messages, &error), qPrintable(error));
    // Without this check a file with no messages would pass, as the loop below would find nothing
    // to complain about.
    QVERIFY(!messages.isEmpty());
    // Problems are gathered and reported together, so one run lists every message that needs work.
    QStringList problems;
    for (const TsMessage &m : messages)
        if (const QString p = translationProblem(m); !p.isEmpty())
            problems << key(m) + QStringLiteral(": ") + p;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// lupdate run over the windows' sources into a copy of the file finds the
// same texts: none new (a text shown untranslated), none gone.
void TestLanguage::sourcesHaveNoTextTheFileLacks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("axtune_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_TS_FILE), copy));
    // QFile::copy takes over the permissions too, and lupdate could not update a copy of a
    // read-only file.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    // The include path "." and the folders in AXTUNE_TR_FOLDERS are given relative to the source
    // folder.
    lupdate.setWorkingDirectory(QStringLiteral(AXTUNE_SOURCE_DIR));
    QStringList args{QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-target-language"),
                     QStringLiteral("en"), QStringLiteral("-I"), QStringLiteral(".")};
    args << QStringLiteral(AXTUNE_TR_FOLDERS).split(u' ', Qt::SkipEmptyParts);
    args << QStringLiteral("-ts") << copy;
    lupdate.start(QStringLiteral(AXTUNE_LUPDATE), args);
    // False after two minutes, and also when lupdate could not be started at all; errorString()
    // tells which.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromUtf8(lupdate.readAllStandardOutput() + lupdate.readAllStandardError());
    QCOMPARE(lupdate.exitCode(), 0);
    // A warning names a text lupdate could not place, such as a tr() in a
    // class without Q_OBJECT, whose text the program would never find.
    QStringList warnings;
    // "arning" matches both "Warning" and "warning". A line that begins with the source folder's
    // path counts as a complaint about that file even without the word.
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QLatin1String(AXTUNE_SOURCE_DIR)) || line.contains(QLatin1String("arning")))
            warnings << line;
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));

    QList<TsMessage> before, after;
    QString error;
    QVERIFY2(readTsFile(QStringLiteral(AXTUNE_TS_FILE), &before, &error), qPrintable(error));
    QVERIFY2(readTsFile(copy, &after, &error), qPrintable(error));
    QSet<QString> known;
    for (const TsMessage &m : before)
        known.insert(key(m));
    QStringList changed;
    // Texts lost from the sources stay in the copy, marked vanished or obsolete, because lupdate
    // is not told to drop them. One pass over the copy therefore finds both kinds of change, and a
    // reworded text shows up as new.
    for (const TsMessage &m : after) {
        if (!known.contains(key(m)))
            changed << QStringLiteral("new: ") + key(m);
        else if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
            changed << QStringLiteral("gone from the sources: ") + key(m);
    }
    QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("axtune_en.ts is behind the sources "
                                                          "(cmake --build build --target axtune_lupdate):\n") +
                                           changed.join(u'\n')));
}

void TestLanguage::start(Language lang)
{
    // An empty list of ports, so that what the windows show does not depend on the machine the
    // test runs on.
    CPortSource::setSystemReader([] { return std::optional<QStringList>(QStringList()); });
    // The previous program has to be gone before the next is built: the assignment below would
    // construct the new fixture first and have both alive at once. It also leaves m_app null if a
    // check before that assignment fails.
    m_app.reset();
    QVERIFY(CAxtuneApp::ChooseLanguage(
        {QStringLiteral("--lang"), lang == Language::English ? QStringLiteral("en") : QStringLiteral("zh")}));
    // The program in lang/bin, its translation where an installation keeps
    // it (the fixture empties the program's own folder as it starts).
    const QString share = QDir::current().absoluteFilePath(QStringLiteral("lang/share/axtune/translations"));
    QVERIFY(QDir().mkpath(share));
    // QFile::copy does not overwrite, so the copy from an earlier start would make the next line
    // fail.
    QFile::remove(share + QStringLiteral("/axtune_en.qm"));
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_QM_FILE), share + QStringLiteral("/axtune_en.qm")));
    m_app = std::make_unique<AppFixture>(QStringLiteral("lang/bin"));
    QVERIFY(m_app->started());
}

// Triggers a menu command and returns the child dialog that was not there before, or null when
// none was added. The program keeps ownership of the dialog.
QWidget *TestLanguage::open(int command)
{
    const QList<CChildDialog *> before = m_app->view()->findChildren<CChildDialog *>();
    m_app->command(command)->trigger();
    for (CChildDialog *d : m_app->view()->findChildren<CChildDialog *>())
        if (!before.contains(d))
            return d;
    return nullptr;
}

void TestLanguage::windowInEitherLanguage_data()
{
    QTest::addColumn<int>("command"); // 0: the main window itself
    QTest::addColumn<int>("boxes");   // boxes the window shows as it opens
    QTest::addColumn<QStringList>("english"); // texts it shows in English
    // Each expected text must be the whole of what a widget shows: "Connect" is not satisfied by
    // "Connect servo", and "Model:" needs its colon.
    QTest::newRow("main window") << 0 << 0
                                 << QStringList{"Communication", "Connect servo", "Parameters", "Trial run",
                                                "Wave monitor", "Alarms", "Window", "Tile", "Ready"};
    QTest::newRow("connection") << int(res::ID_CONNECT) << 0
                                << QStringList{"Model:", "Serial port:", "Baud rate:", "Device no.:",
                                               "Offline mode", "Connect"};
    // No drive database here: two boxes tell so, in English too.
    QTest::newRow("parameters") << int(res::ID_PARAMETERS) << 2
                                << QStringList{"Parameters", "Upload", "Download", "Save", "No.",
                                               "Parameter name", "Value", "Remark"};
    QTest::newRow("trial run") << int(res::ID_TRIAL_RUN) << 0
                               << QStringList{"Trial run", "Start", "Gains", "Run parameters", "Jog forward",
                                              "Speed gain", "Interval (us)", "Actual speed"};
    QTest::newRow("wave monitor") << int(res::ID_WAVE_MONITOR) << 0
                                  << QStringList{"Wave monitor", "Start capture", "Interval (ms)",
                                                 "Motor position", "<==None==>"};
    QTest::newRow("about") << int(res::ID_APP_ABOUT) << 0
                           << QStringList{"About Axtune", "Axtune servo drive commissioning software", "OK"};
    QTest::newRow("alarms") << int(res::ID_ALARMS) << 1
                            << QStringList{"Alarms", "Active alarms", "Alarm history", "Clear alarms",
                                           "Alarm name", "First seen"};
}

void TestLanguage::windowInEitherLanguage()
{
    QFETCH(int, command);
    QFETCH(int, boxes);
    QFETCH(QStringList, english);
    for (const Language lang : {Language::Chinese, Language::English}) {
        start(lang);
        if (!m_app)
            return;
        // No drive is connected here, and a disabled action ignores trigger(), so the commands are
        // enabled by hand.
        m_app->mainFrame()->EnableDriveCommands();
        // The answers are queued before the window opens, because its boxes come up while the
        // command is still running.
        for (int i = 0; i < boxes; ++i)
            m_app->dialogs.answerNext(QMessageBox::Ok);
        QStringList texts;
        if (command == res::ID_APP_ABOUT) {
            // A modal box: its texts are read while it is up.
            m_app->dialogs.onModal = [&texts](QDialog *d) {
                texts = shownTexts(d);
                return int(QDialog::Accepted);
            };
            m_app->command(command)->trigger();
            // The function refers to the local texts, so it must not stay installed beyond this
            // pass of the loop.
            m_app->dialogs.onModal = nullptr;
            QVERIFY(!texts.isEmpty());
        } else {
            QWidget *w = command == 0 ? m_app->mainFrame() : open(command);
            QVERIFY(w);
            texts = shownTexts(w);
        }
        // Exactly the expected number of boxes: one too many fails as well as one missing. Their
        // captions and texts then join the list and are held to the same language check.
        QCOMPARE(m_app->dialogs.boxes().size(), boxes);
        for (const DialogInterceptor::Box &b : m_app->dialogs.boxes())
            texts << QStringLiteral("box: ") + b.caption << QStringLiteral("box: ") + b.text;
        const QStringList chinese = chineseOf(texts);
        if (lang == Language::Chinese) {
            // The same window in Chinese first: the look finds its texts.
            QVERIFY2(!chinese.isEmpty(), qPrintable(texts.join(u'\n')));
            continue;
        }
        QVERIFY2(chinese.isEmpty(), qPrintable(QStringLiteral("left in Chinese:\n") + chinese.join(u'\n')));
        for (const QString &e : english)
            QVERIFY2(std::any_of(texts.begin(), texts.end(),
                                 [&e](const QString &t) { return t.endsWith(QStringLiteral(": ") + e); }),
                     qPrintable(e + QStringLiteral(" not shown; shown:\n") + texts.join(u'\n')));
    }
}

// Widgets need a QApplication, which QTEST_MAIN creates before it runs the tests.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
