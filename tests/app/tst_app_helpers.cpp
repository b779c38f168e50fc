// The small platform helpers: decimal conversion, dialog units, the message
// box seam (and the plot's dialogs routed through it), the program directory.
#include "DialogInterceptor.h"

#include "ui/ProgramDir.h"
#include "ui/DecimalText.h"
#include "ui/DialogUnits.h"
#include "ui/PlotDialogs.h"
#include "common/PostedMessage.h"
#include "plot/Plotix.h"
#include "plot/PlotixSizeDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

// Most checks are tables of rows run by one method each. The program path source and the XDG
// variables are shared by the whole process and there is no cleanup() slot, so a test that changes
// them has to put them back itself.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void decimalToInt_data();
    void decimalToInt();
    void mulDiv_data();
    void mulDiv();
    void dialogUnitsFollowTheFont_data();
    void dialogUnitsFollowTheFont();
    void messageBoxIsRecordedAndAnswered();
    void plotPictureSizeGoesThroughTheSeam_data();
    void plotPictureSizeGoesThroughTheSeam();
    void cutLastComponent_data();
    void cutLastComponent();
    void exeDirComesFromTheProgramPath();
    void dataFileBesideTheProgramOrInstalled_data();
    void dataFileBesideTheProgramOrInstalled();
    void userFilesWhereLinuxKeepsThem_data();
    void userFilesWhereLinuxKeepsThem();
};

void TestHelpers::decimalToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    const int max = std::numeric_limits<std::int32_t>::max();
    const int min = std::numeric_limits<std::int32_t>::min();
    QTest::newRow("plain") << "115200" << 115200;
    QTest::newRow("leading blanks, tab, newline") << " \t\n 42" << 42;
    QTest::newRow("plus sign") << "+17" << 17;
    QTest::newRow("minus sign") << "-1" << -1;
    QTest::newRow("digits then letters") << "12ab34" << 12;
    QTest::newRow("digits then blank") << "7 8" << 7;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign only") << "-" << 0;
    // One sign is taken at most. The second one stands where a digit is due, so reading stops with
    // nothing collected and the result is 0.
    QTest::newRow("two signs") << "+-5" << 0;
    QTest::newRow("blank between sign and digits") << "- 5" << 0;
    QTest::newRow("leading zeros") << "0007" << 7;
    QTest::newRow("hex is not read") << "0x1F" << 0;
    QTest::newRow("largest") << "2147483647" << max;
    QTest::newRow("smallest") << "-2147483648" << min;
    QTest::newRow("one past largest saturates") << "2147483648" << max;
    QTest::newRow("one past smallest saturates") << "-2147483649" << min;
    // Clamping only after reading into a 64-bit number would not be enough, because this text
    // overflows that as well. The limit has to hold while digits are still being read.
    QTest::newRow("far beyond 64 bits saturates") << "99999999999999999999999999" << max;
    QTest::newRow("far below saturates") << "-99999999999999999999999999x" << min;
    // Unicode counts these characters as decimal digits, so a test based on QChar::isDigit() would
    // accept them. Only ASCII 0 to 9 may count.
    QTest::newRow("full-width digits are not digits") << QString::fromUtf8("１２") << 0;
}

void TestHelpers::decimalToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(DecimalToInt(text), value);
    // The same rule on a file's bytes.
    const QByteArray bytes = text.toUtf8();
    // The rows run a second time through the overload for bytes, so both must agree on blanks,
    // signs and saturation. The length is passed along, not found from a terminator.
    QCOMPARE(DecimalToInt(std::string_view(bytes.constData(), size_t(bytes.size()))), value);
}

void TestHelpers::mulDiv_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("above half rounds up") << 5 << 6 << 8 << 4; // 3.75
    QTest::newRow("half rounds away from zero") << 1 << 6 << 4 << 2; // 1.5
    // The exact value is -1.5. Adding a half and rounding down would give -1, so the sign has to
    // be taken into account.
    QTest::newRow("negative half away from zero") << -1 << 6 << 4 << -2;
    QTest::newRow("below half") << 1 << 5 << 4 << 1; // 1.25
    QTest::newRow("no 32-bit overflow inside") << 1 << 2000000000 << 2 << 1000000000;
    // A zero divisor gives -1 instead of a crash. The same value is an ordinary result elsewhere,
    // as for -1 * 4 / 4, so a caller cannot tell the two apart by the result alone.
    QTest::newRow("division by zero") << 3 << 4 << 0 << -1;
}

void TestHelpers::mulDiv()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(dlgunits::mulDiv(a, b, c), result);
}

void TestHelpers::dialogUnitsFollowTheFont_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("small font") << 11;
    QTest::newRow("template font size") << 12;
    QTest::newRow("large font") << 24;
}

void TestHelpers::dialogUnitsFollowTheFont()
{
    QFETCH(int, pixelSize);
    QFont font = dlgunits::templateFont();
    font.setPixelSize(pixelSize);
    const QFontMetrics fm(font);
    int letters = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += fm.horizontalAdvance(QLatin1Char(c));
    for (char c = 'a'; c <= 'z'; ++c)
        letters += fm.horizontalAdvance(QLatin1Char(c));
    // Adding 26, half of 52, turns the cutting integer division into rounding: a sum of 390 is 7.5
    // per letter, and (390 + 26) / 52 gives 8.
    const QSize base = dlgunits::baseUnits(font);
    // The average of the 52 letters, to the nearest pixel (glyph advances may
    // be fractional, hence one pixel of slack), and the line height.
    QVERIFY2(qAbs(base.width() - (letters + 26) / 52) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(base.width()).arg((letters + 26) / 52)));
    QCOMPARE(base.height(), fm.height());

    // 4 horizontal units are one average width, 8 vertical ones one height.
    const QRect r = dlgunits::toPixels(font, QRect(4, 8, 40, 16));
    // All four numbers are whole multiples of 4 or 8, so rounding plays no part here. With base
    // units of 7 by 14 the result is 7, 14, 70, 28.
    QCOMPARE(r, QRect(base.width(), base.height(), base.width() * 10, base.height() * 2));
    // These need not come out whole, so they must round as mulDiv does: with a base width of 7,
    // two units are 3.5 and become 4 pixels.
    QCOMPARE(dlgunits::xToPixels(font, 2), dlgunits::mulDiv(2, base.width(), 4));
    QCOMPARE(dlgunits::yToPixels(font, 3), dlgunits::mulDiv(3, base.height(), 8));
    QCOMPARE(dlgunits::toPixels(font, QSize(279, 251)),
             QSize(dlgunits::mulDiv(279, base.width(), 4), dlgunits::mulDiv(251, base.height(), 8)));

    // The label is never shown, so no window manager can move or resize it before its geometry is
    // read back.
    QLabel control;
    dlgunits::place(&control, font, 10, 20, 30, 40);
    QCOMPARE(control.geometry(), dlgunits::toPixels(font, QRect(10, 20, 30, 40)));
}

void TestHelpers::messageBoxIsRecordedAndAnswered()
{
    DialogInterceptor dialogs;
    // The answer has to be queued before the call, since the hook takes it from the queue while
    // AxMessageBox runs.
    dialogs.answerNext(QMessageBox::Yes);
    QCOMPARE(AxMessageBox(nullptr, QStringLiteral("是否退出软件？"), QStringLiteral("退出"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Question),
             QMessageBox::Yes);
    dialogs.answerNext(QMessageBox::Ok);
    // Only the text is given, so the caption, button and icon checked below for this box are the
    // defaults of the call.
    QCOMPARE(AxMessageBox(nullptr, QStringLiteral("text only")), QMessageBox::Ok);

    QCOMPARE(dialogs.boxes().size(), 2);
    const auto &q = dialogs.boxes().at(0);
    QCOMPARE(q.text, QStringLiteral("是否退出软件？"));
    QCOMPARE(q.caption, QStringLiteral("退出"));
    QCOMPARE(q.icon, QMessageBox::Question);
    QCOMPARE(q.buttons, QMessageBox::Yes | QMessageBox::No);
    const auto &plain = dialogs.boxes().at(1);
    QCOMPARE(plain.caption, QStringLiteral("Axtune")); // no caption: the application title
    QCOMPARE(plain.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(plain.icon, QMessageBox::NoIcon);
    QVERIFY(dialogs.unexpected().isEmpty());

    // A box nobody expected is answered harmlessly and reported.
    QCOMPARE(AxMessageBox(nullptr, QStringLiteral("surprise"), QString(),
                          QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    // reset() also drops the handlers and the recorded boxes, so the file handler is set only
    // after it.
    QCOMPARE(dialogs.reset().size(), 1);

    // File and colour dialogs go through the same seam.
    dialogs.onFileDialog = [](const FileDialogRequest &r) {
        return r.mode == FileDialogRequest::Save ? QStringLiteral("/tmp/x.csv") : QString();
    };
    FileDialogRequest save;
    save.mode = FileDialogRequest::Save;
    QCOMPARE(AxFileDialog(save), QStringLiteral("/tmp/x.csv"));
    // The default request takes the handler's other branch, whose empty string stands for a dialog
    // without a chosen file.
    QVERIFY(AxFileDialog(FileDialogRequest()).isEmpty());
    QVERIFY(!AxColorDialog(ColorDialogRequest()).isValid()); // no handler: unexpected
    // Both file dialogs had a handler, so the colour dialog is the only entry.
    QCOMPARE(dialogs.reset().size(), 1);
}

void TestHelpers::cutLastComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::newRow("program in a folder") << "/opt/tools/tune/Axtune" << "/opt/tools/tune";
    QTest::newRow("blank in a name") << "/home/a b/bin/Axtune" << "/home/a b/bin";
    QTest::newRow("dots in a name") << "/srv/v1.10/Axtune.bin" << "/srv/v1.10";
    // The separator is cut off together with the name, so the root comes out as an empty string
    // and not as "/". Appending "/file" to it still gives a valid path.
    QTest::newRow("program at the root") << "/Axtune" << "";
    // With nothing to cut at, the text comes back unchanged rather than empty.
    QTest::newRow("no separator") << "Axtune" << "Axtune";
}

void TestHelpers::cutLastComponent()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QCOMPARE(programdir::CutLastComponent(path), dir);
}

void TestHelpers::exeDirComesFromTheProgramPath()
{
    // By default the directory of the running executable (this test).
    QCOMPARE(programdir::GetExeDir(), QCoreApplication::applicationDirPath());
    // Neither the folder nor the program has to exist, since the directory is worked out from the
    // path text.
    programdir::setProgramPathSource([] { return QStringLiteral("/data/Tune/app"); });
    QCOMPARE(programdir::GetExeDir(), QStringLiteral("/data/Tune"));
    programdir::setProgramPathSource(nullptr);
}

void TestHelpers::dataFileBesideTheProgramOrInstalled_data()
{
    // Files made below a scratch root; the program runs as ROOT/bin/Axtune.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    QTest::newRow("build folder: beside") << QStringList{"bin/LumoDB.db"} << "bin/LumoDB.db";
    QTest::newRow("installed: share") << QStringList{"share/axtune/LumoDB.db"} << "share/axtune/LumoDB.db";
    QTest::newRow("both: beside wins")
        << QStringList{"bin/LumoDB.db", "share/axtune/LumoDB.db"} << "bin/LumoDB.db";
    // The path beside the program is returned although no file is there, so a result from DataFile
    // does not prove that the file exists.
    QTest::newRow("neither: beside named") << QStringList{} << "bin/LumoDB.db";
    QTest::newRow("another program's share") << QStringList{"share/other/LumoDB.db"} << "bin/LumoDB.db";
    // The trailing "/x" makes LumoDB.db a folder. A plain test for existence would accept it, so
    // the lookup has to ask for a file.
    QTest::newRow("a folder is no file") << QStringList{"share/axtune/LumoDB.db/x"} << "bin/LumoDB.db";
}

void TestHelpers::dataFileBesideTheProgramOrInstalled()
{
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    for (const QString &f : files) {
        // For "share/axtune/LumoDB.db" this makes "share/axtune" below the root. Opening the file
        // for writing is then enough to create it empty.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(f).path()));
        QFile file(root.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString exe = root.filePath(QStringLiteral("bin/Axtune"));
    programdir::setProgramPathSource([exe] { return exe; });
    const QString path = programdir::DataFile(QStringLiteral("LumoDB.db"));
    // Put back before the comparison, because a failing QCOMPARE leaves the method at once and the
    // next test would inherit the scratch path.
    programdir::setProgramPathSource(nullptr);
    QCOMPARE(path, root.filePath(found));
}

void TestHelpers::userFilesWhereLinuxKeepsThem_data()
{
    // Below a scratch root: the program ROOT/bin/Axtune, XDG_DATA_HOME
    // ROOT/data, XDG_CONFIG_HOME ROOT/config. Each sample file holds its path.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("userCopy"); // already in ROOT/data/Axtune/LumoDB.db
    QTest::addColumn<QString>("database");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("settings");
    const QStringList both{"bin/LumoDB.db", "share/axtune/LumoDB.db"};
    const QStringList installed{"share/axtune/LumoDB.db"};
    QTest::newRow("build folder: beside, no copy") << both << QByteArray() << "bin/LumoDB.db"
                                                   << QByteArray("bin/LumoDB.db") << "bin/Settings/Setting.ini";
    QTest::newRow("installed: copied on first use")
        << installed << QByteArray() << "data/Axtune/LumoDB.db" << QByteArray("share/axtune/LumoDB.db")
        << "config/Axtune/Setting.ini";
    QTest::newRow("installed: the user's copy kept")
        << installed << QByteArray("ticks saved") << "data/Axtune/LumoDB.db" << QByteArray("ticks saved")
        << "config/Axtune/Setting.ini";
    // The entry "data" becomes a plain file where XDG_DATA_HOME expects a folder. The user's copy
    // cannot be made, and the installed sample itself has to be returned.
    QTest::newRow("installed: no copy possible, the sample")
        << (installed + QStringList{"data"}) << QByteArray() << "share/axtune/LumoDB.db"
        << QByteArray("share/axtune/LumoDB.db") << "config/Axtune/Setting.ini";
    QTest::newRow("neither: beside") << QStringList{} << QByteArray() << "bin/LumoDB.db" << QByteArray()
                                     << "bin/Settings/Setting.ini";
}

// Lays out the sample files, points the program path and both XDG variables below the scratch
// root, and asks for the database twice and the settings file once. The process state is put back
// before the results are checked, so a failing row does not disturb the next.
void TestHelpers::userFilesWhereLinuxKeepsThem()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, userCopy);
    QFETCH(QString, database);
    QFETCH(QByteArray, content);
    QFETCH(QString, settings);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    for (const QString &f : files) {
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(f).path()));
        QFile file(root.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(f.toUtf8()); // "data" as a file: no folder can be made there
    }
    if (!userCopy.isEmpty()) {
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("data/Axtune")));
        QFile file(root.filePath(QStringLiteral("data/Axtune/LumoDB.db")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(userCopy);
    }
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    const QString exe = root.filePath(QStringLiteral("bin/Axtune"));
    programdir::setProgramPathSource([exe] { return exe; });
    const QString db = programdir::UserDataFile(QStringLiteral("LumoDB.db"));
    // In the row that copies on first use, the copy exists by this second call. It must be found
    // again and give the same path.
    const QString again = programdir::UserDataFile(QStringLiteral("LumoDB.db"));
    const QString ini = programdir::SettingsFile();
    programdir::setProgramPathSource(nullptr);
    // A variable that was unset comes back as an empty one, which the XDG rules treat the same
    // way.
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    QCOMPARE(db, root.filePath(database));
    QCOMPARE(again, db);
    QFile file(db);
    // Empty content marks the row where no database exists, so there is nothing to open.
    if (!content.isEmpty()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The database must be writable for its owner. Rows that return a sample pass too, since
        // the test has just created that file itself.
        QVERIFY(file.permissions() & QFile::WriteOwner);
    }
    QCOMPARE(ini, root.filePath(settings));
    // No partial file may stay behind, whichever way the lookup went.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("data/Axtune/LumoDB.db.part"))));
    // When the answer lies outside the data folder, no copy may have been made there on the side.
    if (userCopy.isEmpty() && !database.startsWith(QLatin1String("data/")))
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("data/Axtune/LumoDB.db"))));
    // Settings are only written into a folder there is (the build folder's
    // Settings/ as before); the user's folder is made for them.
    QCOMPARE(QFileInfo(QFileInfo(ini).path()).isDir(), settings.startsWith(QLatin1String("config/")));
}

void TestHelpers::plotPictureSizeGoesThroughTheSeam_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("a chosen width, the height by the ratio") << true;
    QTest::newRow("cancelled") << false;
}

// The plot's "导出图片..." asks for the file, then shows its size dialog as
// one of the program's modal dialogs.
void TestHelpers::plotPictureSizeGoesThroughTheSeam()
{
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    DialogInterceptor dialogs;
    RoutePlotDialogs();
    QStringList asked;
    dialogs.onFileDialog = [&](const FileDialogRequest &r) {
        asked << r.title;
        return path;
    };
    dialogs.onModal = [&](QDialog *d) {
        asked << d->windowTitle();
        // The cast gives null for any other dialog, which is then rejected, so an accepted run
        // needs the real size dialog.
        auto *size = qobject_cast<PlotixSizeDialog *>(d);
        if (!size || !accept)
            return int(QDialog::Rejected);
        // The spin box is found by its object name, so renaming it in the dialog breaks this line.
        // Only the width is set; the height has to follow from the plot's shape.
        size->findChild<QSpinBox *>(QStringLiteral("width"))->setValue(410);
        return int(QDialog::Accepted);
    };
    QWidget owner;
    // The owner on the stack is the parent and deletes the plot when the method ends.
    auto *plot = new Plotix(&owner);
    plot->ShowScreanRect(QRect(0, 0, 820, 360));
    plot->resize(820, 360);
    plot->SetSelectChannelType(1, 0, 0, 0);
    plot->CreateDrawBuffer(100);
    plot->SetXRange(0, 100, 1);
    plot->SetXRealRange(0, 200);
    plot->SetRangeCHN1(-10, 10, 1);
    plot->SetDisplayCHN1(1);
    plot->initial();
    plot->RefreshDisplay();
    CPostedMessage exportPicture(0x0111, 1034, 0); // the menu's command
    // sendEvent() delivers the command directly, so both dialogs have been answered when it
    // returns and the results can be checked at once.
    QCoreApplication::sendEvent(plot, &exportPicture);
    // The file dialog and the size dialog carry the same title, so two equal entries are right.
    // They are expected for a cancelled run too, because cancelling happens in the second dialog.
    QCOMPARE(asked, (QStringList{QStringLiteral("导出图片"), QStringLiteral("导出图片")}));
    QImage png;
    if (accept) {
        QVERIFY(png.load(path, "PNG"));
        // The plot is 820 by 360, so half the width, 410, must give half the height, 180.
        QCOMPARE(png.size(), QSize(410, 180));
    } else {
        // A file name was already chosen at this point, but cancelling the size must leave nothing
        // on disk.
        QVERIFY(!QFile::exists(path));
    }
    QVERIFY(dialogs.reset().isEmpty());
}

// The tests create widgets and measure fonts, which need the QApplication this macro sets up.
QTEST_MAIN(TestHelpers)
#include "tst_app_helpers.moc"
