// The parameter list on real headless widgets: its columns, where a double
// click opens the in-place editor, and the WM_PARAM_EDITED its commit posts.
#include "params/CParamEdit.h"
#include "params/CParamListCtrl.h"

#include "common/PostedMessage.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// Stands in for the parameter window: the list's parent, recording every
// WM_PARAM_EDITED it receives.
class EditSink : public QWidget {
public:
    // The two arguments of the message as received: p packs address, row and column, v is the
    // value typed.
    struct Edited {
        std::uintptr_t p;
        std::intptr_t v;
    };
    QList<Edited> edits;

protected:
    bool event(QEvent *e) override
    {
        // The cast below is valid only once messageOf has identified the event. Everything else
        // goes on to QWidget, which the window needs for showing, layout and focus.
        if (CPostedMessage::messageOf(e) == WM_PARAM_EDITED) {
            const auto *m = static_cast<const CPostedMessage *>(e);
            edits.append({m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};
} // namespace

class TestParamList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void columns();
    void doubleClickOpensOnlyValueCells_data();
    void doubleClickOpensOnlyValueCells();
    void belowTheLastRowOpensNothing();
    void commitPostsThePackedEdit_data();
    void commitPostsThePackedEdit();
    void editorTakesElevenCharacters();
    void doubleClickOnAnotherValueCommitsTheOpenEdit();
    void scrollingCommitsTheEdit();
    void editingCanBeHeld();
    void clickOnTheBoxTogglesTheFlag();
    void markedRowsPaintAndTell_data();
    void markedRowsPaintAndTell();

private:
    QPoint cellCenter(int row, int column) const;
    void doubleClick(int row, int column);

    // Owns the whole widget tree. The two plain pointers below are its children, valid from init()
    // until cleanup() and never deleted on their own.
    std::unique_ptr<EditSink> m_sink;
    CParamListCtrl *m_list = nullptr;
    QLineEdit *m_other = nullptr; // somewhere else to put the focus
};

void TestParamList::init()
{
    // Every test gets a new window and list, so edits, marks and scroll positions do not carry
    // over.
    m_sink = std::make_unique<EditSink>();
    auto *layout = new QVBoxLayout(m_sink.get());
    m_list = new CParamListCtrl(m_sink.get());
    m_other = new QLineEdit(m_sink.get());
    layout->addWidget(m_list);
    layout->addWidget(m_other);
    m_list->SetupColumns();
    // Addresses 10, 12, 14, ... in rows 0, 1, 2, ...
    for (int r = 0; r < 40; ++r)
        m_list->AppendRow({QString::number(10 + 2 * r), QStringLiteral("P0-%1").arg(r),
                           QStringLiteral("名称%1").arg(r), QString::number(100 + r), "0 ~ 1000",
                           "0", "ms", ""},
                          r % 2 == 1);
    // Wide enough for the eight columns, 1010 pixels together, so that cells of the last one can
    // be hovered and grabbed; low enough that 40 rows need a scroll bar.
    m_sink->resize(1200, 300);
    m_sink->show();
    QApplication::setActiveWindow(m_sink.get());
    // Many tests commit an edit by moving the focus, and focus changes only take effect in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(m_sink.get()));
}

void TestParamList::cleanup() { m_sink.reset(); }

// In viewport coordinates, which is what the mouse events sent to the viewport expect.
QPoint TestParamList::cellCenter(int row, int column) const
{
    return m_list->visualItemRect(m_list->item(row, column)).center();
}

// Sends a plain click before the double click, as a user's mouse would. That first click is what
// takes the focus from an editor still open on another cell. The position is worked out once, so
// both land on the same spot.
void TestParamList::doubleClick(int row, int column)
{
    const QPoint at = cellCenter(row, column);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, at);
}

void TestParamList::columns()
{
    const QStringList headings{"常规参数", "编号", "参数名称", "参数值", "范 围", "默认值", "单 位", "备 注"};
    const int widths[] = {100, 100, 200, 100, 150, 80, 80, 200};
    QCOMPARE(m_list->columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(m_list->horizontalHeaderItem(c)->text(), headings[c]);
        QCOMPARE(m_list->columnWidth(c), widths[c]);
    }
    QVERIFY(m_list->showGrid());
    QCOMPARE(m_list->selectionBehavior(), QAbstractItemView::SelectRows);
    // The check box of column 0 holds the common flag.
    QVERIFY(!m_list->GetCheck(0));
    // init() sets the flag on odd rows only, so row 0 is clear and row 1 is set.
    QVERIFY(m_list->GetCheck(1));
    QVERIFY(m_list->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
    // The box belongs to the address column; the value cell must not offer one.
    QVERIFY(!(m_list->item(0, 3)->flags() & Qt::ItemIsUserCheckable));
}

void TestParamList::doubleClickOpensOnlyValueCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("opens");
    QTest::newRow("address") << 0 << false;
    QTest::newRow("name") << 2 << false;
    QTest::newRow("value") << 3 << true;
    QTest::newRow("range") << 4 << false;
}

void TestParamList::doubleClickOpensOnlyValueCells()
{
    QFETCH(int, column);
    QFETCH(bool, opens);
    doubleClick(1, column);
    QCOMPARE(m_list->isEditing(), opens);
    // The editor does not exist before the first cell is opened, so the pointer is tested before
    // its visibility.
    QCOMPARE(m_list->editor() && m_list->editor()->isVisible(), opens);
    if (opens) {
        // The editor covers the value cell exactly and starts with its text, 100 + 1 for row 1.
        // The cursor stands behind the third character, so typing appends; later tests rely on
        // that.
        QCOMPARE(m_list->editor()->geometry(), m_list->visualItemRect(m_list->item(1, 3)));
        QCOMPARE(m_list->editor()->text(), QStringLiteral("101"));
        QCOMPARE(m_list->editor()->cursorPosition(), 3);
        QVERIFY(m_list->editor()->hasFocus());
    }
}

void TestParamList::belowTheLastRowOpensNothing()
{
    // Cutting the list to three rows leaves empty viewport below them to click on.
    m_list->setRowCount(3);
    const QRect last = m_list->visualItemRect(m_list->item(2, 3));
    const QPoint below = last.center() + QPoint(0, 2 * last.height());
    // Makes sure the point really is inside the viewport; outside it, the checks below would pass
    // without testing anything.
    QVERIFY(below.y() < m_list->viewport()->height());
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(!m_list->isEditing());
    QVERIFY(!m_list->editor());
}

void TestParamList::commitPostsThePackedEdit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::newRow("address 12, -5") << 1 << "-5" << -5;
    QTest::newRow("digits then text") << 0 << "12abc" << 12;
    QTest::newRow("no digits") << 2 << "abc" << 0;
    // 65541 is 65536 + 5. It has to arrive whole and not as 5, so the list leaves any narrowing to
    // the receiver.
    QTest::newRow("beyond 16 bits") << 3 << "65541" << 65541;
}

void TestParamList::commitPostsThePackedEdit()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    doubleClick(row, 3);
    QVERIFY(m_list->isEditing());
    // Selecting all makes the typed text replace the old value instead of extending it.
    m_list->editor()->selectAll();
    QTest::keyClicks(m_list->editor(), typed);
    m_other->setFocus(); // the editor loses the focus: the edit is committed
    QVERIFY(!m_list->isEditing());
    QVERIFY(!m_list->editor()->isVisible());
    // The editor is hidden and emptied after a commit, not deleted, which is why it can still be
    // asked here.
    QCOMPARE(m_list->editor()->text(), QString());
    QCOMPARE(m_list->GetItemText(row, 3), typed); // the typed text at once
    QCOMPARE(m_sink->edits.size(), 0);            // posted, not yet handled
    // Runs the event loop until the posted message is delivered; up to here nothing had given it a
    // chance to arrive.
    QTRY_COMPARE(m_sink->edits.size(), 1);
    const auto e = m_sink->edits.first();
    QCOMPARE(CParamListCtrl::EditedAddress(e.p), 10 + 2 * row);
    QCOMPARE(CParamListCtrl::EditedRow(e.p), row);
    QCOMPARE(CParamListCtrl::EditedColumn(e.p), 3);
    // The address sits in the low bits, the row from bit 16 and the column from bit 28. Row 1 with
    // address 12 gives 0x3001000C. Addresses differ from row numbers in this list, so swapped
    // fields would show.
    QCOMPARE(e.p, std::uintptr_t((10 + 2 * row) | (row << 16) | (3u << 28)));
    QTEST(int(e.v), "value");
    // Focus coming and going again posts nothing more.
    m_list->setFocus();
    m_other->setFocus();
    // Gives a wrongly posted second message time to arrive before the count is checked again.
    QTest::qWait(20);
    QCOMPARE(m_sink->edits.size(), 1);
}

void TestParamList::editorTakesElevenCharacters()
{
    // Fourteen characters, of which the editor keeps eleven: the sign and ten digits.
    m_list->SetItemText(4, 3, QStringLiteral("-1234567890123"));
    doubleClick(4, 3);
    QCOMPARE(m_list->editor()->text(), QStringLiteral("-1234567890"));
    // The address is read from at most five characters of column 0.
    m_list->SetItemText(4, 0, QStringLiteral("123456"));
    m_other->setFocus();
    QTRY_COMPARE(m_sink->edits.size(), 1);
    // The cell was changed while the editor was open and the new text counts, so the address is
    // read at the commit, not at the double click.
    QCOMPARE(CParamListCtrl::EditedAddress(m_sink->edits[0].p), 12345);
    QCOMPARE(int(m_sink->edits[0].v), -1234567890); // what the editor took
}

void TestParamList::doubleClickOnAnotherValueCommitsTheOpenEdit()
{
    doubleClick(0, 3);
    // Appended to the 100 in row 0, which makes the 1007 expected below.
    QTest::keyClicks(m_list->editor(), QStringLiteral("7"));
    doubleClick(2, 3); // the click takes the focus from the open editor first
    QVERIFY(m_list->isEditing());
    QTRY_COMPARE(m_sink->edits.size(), 1);
    QCOMPARE(CParamListCtrl::EditedRow(m_sink->edits[0].p), 0);
    QCOMPARE(int(m_sink->edits[0].v), 1007);
    // The editor has moved on to row 2 with that row's own value, 100 + 2, and nothing left of the
    // 1007 typed before.
    QCOMPARE(m_list->editor()->text(), QStringLiteral("102"));
    QCOMPARE(m_list->editor()->geometry(), m_list->visualItemRect(m_list->item(2, 3)));
}

void TestParamList::scrollingCommitsTheEdit()
{
    doubleClick(0, 3);
    QTest::keyClicks(m_list->editor(), QStringLiteral("1"));
    // Without room to scroll, setValue would change nothing and the edit would rightly stay open.
    QVERIFY(m_list->verticalScrollBar()->maximum() > 0);
    m_list->verticalScrollBar()->setValue(5);
    // The commit happens within the scroll itself, before any event loop runs, so the editor is
    // never left lying over a different row.
    QVERIFY(!m_list->isEditing());
    QVERIFY(!m_list->editor()->isVisible());
    QTRY_COMPARE(m_sink->edits.size(), 1);
    QCOMPARE(int(m_sink->edits[0].v), 1001);
    QCOMPARE(m_list->GetItemText(0, 3), QStringLiteral("1001"));
    QTest::qWait(20);
    QCOMPARE(m_sink->edits.size(), 1); // the focus the editor lost commits nothing more
}

void TestParamList::editingCanBeHeld()
{
    // Holding the editing blocks the opening of an editor only for as long as it lasts; the same
    // double click works again afterwards.
    m_list->setEditingEnabled(false);
    doubleClick(1, 3);
    QVERIFY(!m_list->isEditing());
    m_list->setEditingEnabled(true);
    doubleClick(1, 3);
    QVERIFY(m_list->isEditing());
}

void TestParamList::clickOnTheBoxTogglesTheFlag()
{
    // Where the list paints the box of row 0 is where a click toggles it.
    QStyleOptionViewItem opt;
    opt.initFrom(m_list->viewport());
    opt.rect = m_list->visualItemRect(m_list->item(0, 0));
    // Without this feature the style reserves no place for a check box, and there would be no
    // rectangle to click on.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = m_list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, m_list);
    QVERIFY(!m_list->GetCheck(0));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(m_list->GetCheck(0));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(!m_list->GetCheck(0));
    // A click on the address text beside it leaves the flag alone.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 30, box.center().y()));
    QVERIFY(!m_list->GetCheck(0));
    QVERIFY(m_sink->edits.isEmpty());
}

void TestParamList::markedRowsPaintAndTell_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("not selected") << false;
    QTest::newRow("selected: the highlight wins") << true;
}

void TestParamList::markedRowsPaintAndTell()
{
    QFETCH(bool, selected);
    const QString tip = QStringLiteral("驱动器中的值: 12");
    m_list->SetRowMark(2, tip);
    m_list->SetRowMark(4, tip);
    // An empty text takes the mark away again; RowMark returns the same empty text for a row never
    // marked.
    m_list->SetRowMark(4, QString()); // marked, then no more
    if (selected)
        m_list->selectRow(2);
    QCOMPARE(m_list->RowMark(2), tip);
    QCOMPARE(m_list->RowMark(3), QString());
    QCOMPARE(m_list->RowMark(4), QString());
    QCOMPARE(m_list->RowMark(999), QString()); // no such row

    // The colour is painted over the whole marked row, on no other row; a
    // spot right of each cell's text, inside the grid lines.
    const QImage shot = m_list->viewport()->grab().toImage();
    auto pixel = [&](int row, int column) {
        const QRect r = m_list->visualItemRect(m_list->item(row, column));
        return shot.pixelColor(r.right() - 4, r.center().y());
    };
    const QColor highlight = m_list->palette().color(QPalette::Highlight);
    for (int c = 0; c < CParamListCtrl::kColumns; ++c) {
        // Goes through all columns, the empty last one included, because the colour must not
        // depend on a cell having text. On a selected row the highlight takes its place.
        QCOMPARE(pixel(2, c), selected ? highlight : CParamListCtrl::kMarkColor);
        QVERIFY(pixel(3, c) != CParamListCtrl::kMarkColor);
        QVERIFY(pixel(4, c) != CParamListCtrl::kMarkColor);
    }

    // Hovering any cell of the marked row shows the drive's value; an
    // unmarked row shows no tip.
    auto tipAt = [&](int row, int column) {
        QToolTip::hideText(); // after a short delay
        // A tip still showing from the call before would be taken for this cell's. If it does not
        // go away, the text returned matches no expectation and the test fails with that reason.
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
            return QStringLiteral("the previous tip stays");
        const QPoint at = cellCenter(row, column);
        QHelpEvent help(QEvent::ToolTip, at, m_list->viewport()->mapToGlobal(at));
        // The help event is sent directly instead of waiting for a hover. sendEvent returns once
        // the list has handled it, so the tip can be checked right away.
        QApplication::sendEvent(m_list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(2, 3), tip);
    QCOMPARE(tipAt(2, 7), tip);
    QCOMPARE(tipAt(3, 3), QString());
    // Row 4 had its mark removed, so the tip must be gone along with the colour.
    QCOMPARE(tipAt(4, 0), QString());
}

// Widgets need a full QApplication, which this main provides.
QTEST_MAIN(TestParamList)
#include "tst_params_list.moc"
