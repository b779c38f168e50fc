// CColorComboBox: the pixels it paints, read back from the widget.
#include "ui/CColorComboBox.h"

#include <QLineEdit>
#include <QtTest>

namespace {

int distance(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}

// What one grab of the control shows.
struct Painted {
    QRect backCell;  // bounding box of the pixels in the text background colour
    int textPixels;  // pixels close to the text colour
    int textOutside; // of those, outside the text background cell
    bool whiteRightOfText; // the field right of the text is white
};

Painted inspect(const QImage &img, const QColor &fore, const QColor &back, bool backIsWhite,
                const QRect &field)
{
    Painted p{QRect(), 0, 0, true};
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            if (!backIsWhite && img.pixel(x, y) == back.rgb())
                p.backCell |= QRect(x, y, 1, 1);
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            if (distance(img.pixel(x, y), fore) < 90) {
                ++p.textPixels;
                if (!backIsWhite && !p.backCell.contains(x, y))
                    ++p.textOutside;
            }
    return p;
}

} // namespace

class TestColorComboBox : public QObject {
    Q_OBJECT
private slots:
    void startsRedOnWhite();
    void paintsOwnerColours_data();
    void paintsOwnerColours();
};

void TestColorComboBox::startsRedOnWhite()
{
    CColorComboBox cb;
    QCOMPARE(cb.textColor(), COLORREF(0x000000FF));
    QCOMPARE(cb.textBackColor(), COLORREF(0x00FFFFFF));
    QCOMPARE(colorref::toQColor(0x000000FF), QColor(255, 0, 0));
    QCOMPARE(colorref::rgb(1, 2, 3), COLORREF(0x00030201));
}

void TestColorComboBox::paintsOwnerColours_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("setColours");
    QTest::addColumn<uint>("fore");
    QTest::addColumn<uint>("back");
    QTest::addColumn<bool>("editableAsComboBox"); // made editable through a QComboBox pointer
    for (bool editable : {false, true}) {
        const char *kind = editable ? "edit field" : "list only";
        QTest::addRow("%s: new control, red on white", kind) << editable << false << 0xFFu << 0xFFFFFFu << false;
        QTest::addRow("%s: yellow text background", kind) << editable << true << 0xFFu << 0x00FFFFu << false;
        QTest::addRow("%s: black text", kind) << editable << true << 0u << 0xFFFFFFu << false;
        QTest::addRow("%s: black on a channel colour", kind) << editable << true << 0u << 0xFF8000u << false;
    }
    QTest::addRow("edit field made editable as a QComboBox: yellow text background")
        << true << true << 0xFFu << 0x00FFFFu << true;
    QTest::addRow("edit field made editable as a QComboBox: black on a channel colour")
        << true << true << 0u << 0xFF8000u << true;
}

void TestColorComboBox::paintsOwnerColours()
{
    QFETCH(bool, editable);
    QFETCH(bool, setColours);
    QFETCH(uint, fore);
    QFETCH(uint, back);
    QFETCH(bool, editableAsComboBox);

    CColorComboBox cb;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    cb.setFont(f);
    if (editableAsComboBox)
        static_cast<QComboBox &>(cb).setEditable(editable);
    else
        cb.setEditable(editable);
    cb.addItems({QStringLiteral("HIMH"), QStringLiteral("other")});
    cb.setCurrentIndex(0);
    cb.resize(200, 26);
    if (setColours) {
        cb.SetBackColor(back);
        cb.SetForeColor(fore);
    }
    cb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cb));
    if (editable) {
        // A selector the user is not typing in: no selection, no caret.
        cb.lineEdit()->deselect();
        cb.lineEdit()->clearFocus();
    }

    const QImage img = cb.grab().toImage();
    const QColor foreColor = colorref::toQColor(fore), backColor = colorref::toQColor(back);
    const bool backIsWhite = back == 0xFFFFFF;
    // The text field: left part of the control, clear of frame and arrow.
    QRect field(3, 3, 120, img.height() - 6);
    if (editable)
        field = cb.lineEdit()->geometry().intersected(field);
    const Painted p = inspect(img, foreColor, backColor, backIsWhite, field);

    QVERIFY2(p.textPixels > 10, "the text is not painted in the text colour");
    const QFontMetrics fm(f);
    if (!backIsWhite) {
        // The background colour sits right behind the text: as wide as the
        // text and one line high, not across the whole field.
        QVERIFY(!p.backCell.isEmpty());
        QVERIFY2(qAbs(p.backCell.width() - fm.horizontalAdvance(QStringLiteral("HIMH"))) <= 3,
                 qPrintable(QString::number(p.backCell.width())));
        QVERIFY(p.backCell.height() <= fm.height() + 1);
        QCOMPARE(p.textOutside, 0);
    }
    // Right of the text the control is white, whatever the text background.
    const int right = (backIsWhite ? fm.horizontalAdvance(QStringLiteral("HIMH")) + field.left() + 4
                                   : p.backCell.right() + 3);
    for (int x = right; x < right + 20; ++x)
        for (int y = field.center().y() - 3; y <= field.center().y() + 3; ++y)
            QVERIFY2(img.pixel(x, y) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(img.pixel(x, y), 0, 16)));
}

QTEST_MAIN(TestColorComboBox)
#include "tst_app_colorcombo.moc"
