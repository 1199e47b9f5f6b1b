/*
 * Exercises a read-only grid that copies its cells as tab-separated text, the overlay controller
 * that shows such a grid over a host view, and the window frame around it. Grid tests drive
 * selection by direct calls and by synthetic mouse and key events, then read the copied text.
 * Overlay tests hand the controller a future taken from a promise they keep, so a test decides
 * when and in which order computations end. A result reaches the controller through the event
 * loop, so frames are pumped between finishing a promise and checking. Export tests replace the
 * process-wide file opener and temp directory and put both back at the end.
 */
#include "shared/presentation/read_only_table/orvanta_read_only_table.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/xlsx_workbook_reader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QPromise>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

// Handling one posted event can post another, as a finished future or a resize may do, so several
// passes run before a test looks at the outcome.
void processFrames()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// With nothing selected the whole grid is copied, and the header line is grid row 0. A cell
// holding a tab, a quote or a line break is wrapped in quotes with inner quotes doubled, so q"r
// becomes "q""r". The second row has one cell for two columns; the absent one is copied as empty,
// which leaves the trailing tab after 1.
TEST(ReadOnlyTable, CopiesTabSeparatedTextWithQuoting)
{
    OrvantaReadOnlyTable table;
    table.setData({"A", "B"}, {{"x\ty", "q\"r"}, {"1"}});
    EXPECT_EQ(table.selectionText(), QStringLiteral("A\tB\n\"x\ty\"\t\"q\"\"r\"\n1\t"));
    table.copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\tB\n\"x\ty\"\t\"q\"\"r\"\n1\t"));
    // A comma needs no quotes because the separator is a tab, while a lone carriage return would
    // break the line and does need them.
    EXPECT_EQ(OrvantaReadOnlyTable::escapeTsv(QStringLiteral("a,b")), QStringLiteral("a,b"));
    EXPECT_EQ(OrvantaReadOnlyTable::escapeTsv(QStringLiteral("a\rb")), QStringLiteral("\"a\rb\""));

    // Press one cell, Shift-press another: the rectangle between them.
    table.selectCell(2, 1, false);
    // The anchor stays at (2, 1) and the extension goes up and left to (1, 0). The corners are put
    // in order, giving rows 1 to 2 and columns 0 to 1, without the header.
    table.selectCell(1, 0, true);
    EXPECT_EQ(table.selectionText(), QStringLiteral("\"x\ty\"\t\"q\"\"r\"\n1\t"));
    table.selectCell(0, 1, false);
    // The grid has rows 0 to 2 and columns 0 to 1, so (9, 9) becomes (2, 1). From the anchor (0,
    // 1) that is column B alone, and its last line is the absent cell, hence the text ending in a
    // newline.
    table.selectCell(9, 9, true); // clamped into the grid
    EXPECT_EQ(table.selectionText(), QStringLiteral("B\n\"q\"\"r\"\n"));
    table.selectAll();
    EXPECT_EQ(table.selection()->row1(), 2);
}

TEST(ReadOnlyTable, KeysAndMouseSelection)
{
    OrvantaReadOnlyTable table;
    table.resize(400, 300);
    table.setData({"H1", "H2", "H3"}, {{"a", "b", "c"}, {"d", "e", "f"}});
    table.show();
    // visualRect() is used below to aim the mouse, so the table must be shown and laid out first.
    processFrames();
    // Sends one mouse event to the centre of a grid cell. The target is the viewport, where an
    // item view receives its mouse input, and a release reports no button as still held.
    auto press = [&](int row, int col, Qt::KeyboardModifiers mods, QEvent::Type type) {
        const QPoint p = table.visualRect(table.model()->index(row, col)).center();
        QMouseEvent e(type, p, table.viewport()->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(table.viewport(), &e);
    };
    press(1, 0, Qt::NoModifier, QEvent::MouseButtonPress);
    press(2, 1, Qt::NoModifier, QEvent::MouseMove);
    press(2, 1, Qt::NoModifier, QEvent::MouseButtonRelease);
    EXPECT_EQ(table.selectionText(), QStringLiteral("a\tb\nd\te"));
    // The anchor left by the drag is still (1, 0), so Shift-press at (0, 2) selects rows 0 to 1
    // and columns 0 to 2, the header row included.
    press(0, 2, Qt::ShiftModifier, QEvent::MouseButtonPress);
    press(0, 2, Qt::NoModifier, QEvent::MouseButtonRelease);
    EXPECT_EQ(table.selectionText(), QStringLiteral("H1\tH2\tH3\na\tb\tc"));
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&table, &ctrlA);
    EXPECT_EQ(table.selection()->row0(), 0);
    EXPECT_EQ(table.selection()->col1(), 2);
}

// Headers set the number of columns. The data row "x" therefore has no column to stand in, and
// selecting leaves no selection rather than an empty rectangle.
TEST(ReadOnlyTable, NoHeadersMeansNothingToSelectOrCopy)
{
    OrvantaReadOnlyTable table;
    table.setData({}, {{"x"}});
    table.selectAll();
    table.selectCell(0, 0, false);
    EXPECT_FALSE(table.selection().has_value());
    EXPECT_TRUE(table.selectionText().isEmpty());
    EXPECT_TRUE(OrvantaReadOnlyTable::measureColumnWidths(QFont(), QFont(), {}, {}).isEmpty());
}

// A column is as wide as its widest text plus 16 pixels of padding, with a floor of 24, and 2 more
// pixels appear in the wide case. The third cell of the row has no header and gets no width.
TEST(ReadOnlyTable, ColumnWidthRule)
{
    const QFont font = OrvantaReadOnlyTable::bodyFont();
    const QFontMetrics fm(font);
    // A narrow text: below 24 after the 16 pixels of padding, so 24.
    QString narrow = QStringLiteral("i");
    // Guards the premise of the test: in a font where this letter is wider than 7 pixels, the
    // floor of 24 would not be what is measured.
    ASSERT_LT(fm.horizontalAdvance(narrow) + 16, 24);
    const QString wide = QStringLiteral("Широкий текст ячейки");
    const auto widths = OrvantaReadOnlyTable::measureColumnWidths(font, font, {narrow, narrow}, {{narrow, wide, "ignored"}});
    EXPECT_EQ(widths.value(0), 24);
    EXPECT_EQ(widths.value(1), fm.horizontalAdvance(wide) + 16 + 2);
    EXPECT_EQ(widths.size(), 2);

    OrvantaReadOnlyTable table;
    const QStringList headers{"A"};
    const QList<QStringList> rows{{"1"}};
    table.setData(headers, rows);
    table.selectCell(1, 0, false);
    EXPECT_TRUE(table.sameGrid(headers, rows));
    table.setData(headers, rows); // the same lists: selection stays
    EXPECT_TRUE(table.selection().has_value());
    // The new header list has equal contents, yet the selection goes. Keeping it depends on being
    // given the same lists again, not on comparing the texts.
    table.setData(QStringList{"A"}, rows); // another list: selection dropped
    EXPECT_FALSE(table.selection().has_value());
}

// The view is 1000 by 700, and the expected positions below are derived from that size. Notices go
// to a list instead of the screen, so their text and order can be compared.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(1000, 700);
        view.show();
        processFrames();
        controller.setNoticeSink([this](QWidget *, const QString &text) { notices.append(text); });
    }
    using Promise = QPromise<std::optional<OrvantaReadOnlyTableData>>;
    // The promise is started but has no result yet, which keeps the controller loading until
    // finish() is called. The caller keeps the promise alive: a QPromise destroyed before it
    // finishes cancels its future.
    OrvantaReadOnlyTableOverlayController::PendingData pendingFrom(Promise &p)
    {
        p.start();
        return p.future();
    }
    // An empty optional is a proper result here, meaning no data, and differs from a promise that
    // ends with an exception.
    void finish(Promise &p, std::optional<OrvantaReadOnlyTableData> value)
    {
        p.addResult(value);
        p.finish();
        processFrames();
    }
    OrvantaReadOnlyTableData sample() const
    {
        return {QStringLiteral("Разбивка по учреждениям"), {"Учреждение", "Значение"}, {{"ЦРБ", "12"}, {"ФАП", "3"}}};
    }

    QWidget view;
    OrvantaReadOnlyTableOverlayController controller;
    QStringList notices;
};

TEST_F(OverlayTest, FirstShowPlacementAndNarrowView)
{
    Promise p;
    controller.show(&view, pendingFrom(p));
    // The panel is centred: (1000 - 640) / 2 = 180.
    EXPECT_EQ(controller.geometry().left, 180);
    EXPECT_EQ(controller.geometry().top, 80);
    EXPECT_EQ(controller.drawnRect().width(), 640);
    EXPECT_TRUE(controller.isLoading());
    EXPECT_EQ(controller.panel()->frameHeight(), 30 + 34 + 360 + 14);

    OrvantaReadOnlyTableOverlayController narrow;
    QWidget small;
    small.resize(500, 400);
    small.show();
    processFrames();
    Promise q;
    narrow.show(&small, pendingFrom(q));
    // Centring would give (500 - 640) / 2 = -70, so the left edge is held at 8. The stored width
    // stays 640 and just the drawn one shrinks, to 500 - 8 - 8 = 484.
    EXPECT_EQ(narrow.geometry().left, 8);
    EXPECT_EQ(narrow.geometry().panelWidth, 640);
    EXPECT_EQ(narrow.drawnRect().width(), 484);
    finish(q, std::nullopt);
    finish(p, std::nullopt);
}

TEST_F(OverlayTest, MaximiseClampAndRestore)
{
    view.resize(1280, 800);
    processFrames();
    Promise p;
    controller.show(&view, pendingFrom(p));
    const OverlayGeometry before = controller.geometry();
    controller.toggleMaximize();
    // Maximised in a 1280 by 800 view, the width is 1280 - 8 = 1272 and the body height 800 - 8 -
    // 30 - 34 - 14 = 714.
    EXPECT_EQ(controller.geometry(), (OverlayGeometry{4, 4, 1272, 714}));
    // The drawn width also keeps 8 pixels free on the right: 1280 - 4 - 8 = 1268. The height is 30
    // + 34 + 714 = 778, without the 14 pixels counted for a normal window, as the grip is not
    // shown.
    EXPECT_EQ(controller.drawnRect(), QRectF(4, 4, 1268, 778));
    EXPECT_FALSE(controller.panel()->gripShown());
    EXPECT_EQ(controller.panel()->maximizeButton()->toolTip(), QStringLiteral("Восстановить"));
    controller.onDrag(50, 50); // ignored while maximised
    EXPECT_EQ(controller.geometry().left, 4);
    controller.toggleMaximize();
    EXPECT_EQ(controller.geometry(), before);

    // Moving and resizing stay inside the view.
    controller.onDrag(-5000, 5000);
    EXPECT_EQ(controller.geometry().left, 0);
    // The top stops 30 pixels above the bottom of the view, so the title bar can still be reached
    // to drag the window back.
    EXPECT_EQ(controller.geometry().top, 800 - 30);
    controller.onDrag(0, -5000);
    controller.onResize(-5000, 5000);
    // Width has a floor of 360. Body height is limited by what is left below the top edge: 800 -
    // 78 - 4 = 718 with the window at top 0.
    EXPECT_EQ(controller.geometry().panelWidth, 360);
    EXPECT_EQ(controller.geometry().bodyHeight, 800 - 0 - 30 - 34 - 14 - 4);

    // Closed while maximised: reopens not maximised where it was.
    controller.toggleMaximize();
    const OverlayGeometry maxed = controller.geometry();
    controller.remove();
    EXPECT_FALSE(controller.isOpen());
    Promise q;
    controller.show(&view, pendingFrom(q));
    EXPECT_FALSE(controller.isMaximized());
    // The maximised state is dropped on closing but its rectangle is kept, so the window reopens
    // at the large size and not at the one from before maximising.
    EXPECT_EQ(controller.geometry(), maxed);
    finish(q, std::nullopt);
    finish(p, std::nullopt);
}

// The second show() replaces the first computation while both are running. They then end in
// reverse order, and the late first result must not overwrite the newer table.
TEST_F(OverlayTest, OnlyTheNewestComputationCounts)
{
    Promise first;
    Promise second;
    controller.show(&view, pendingFrom(first));
    controller.show(&view, pendingFrom(second));
    finish(second, sample());
    ASSERT_TRUE(controller.data().has_value());
    EXPECT_EQ(controller.panel()->findChild<OrvantaReadOnlyTable *>()->tableRows().size(), 2);
    OrvantaReadOnlyTableData late = sample();
    late.title = QStringLiteral("Устаревшее");
    finish(first, late);
    EXPECT_EQ(controller.data()->title, sample().title);
    EXPECT_FALSE(controller.isLoading());
}

TEST_F(OverlayTest, BodiesForFailureAndNoData)
{
    Promise p;
    controller.show(&view, pendingFrom(p));
    // The exception has to be stored before finish(). An AppError adds its own text after a colon,
    // while an empty result, as for the second promise, gives the plain sentence.
    p.setException(std::make_exception_ptr(AppError::state(QStringLiteral("нет связи"))));
    p.finish();
    processFrames();
    EXPECT_EQ(controller.bodyMessage(), QStringLiteral("Не удалось построить разбивку: нет связи"));
    Promise q;
    controller.show(&view, pendingFrom(q));
    finish(q, std::nullopt);
    EXPECT_EQ(controller.bodyMessage(), QStringLiteral("Не удалось построить разбивку."));
    // A widget released with deleteLater() can still be found until its DeferredDelete event is
    // delivered, which processEvents() need not do. Sending these events here makes the count
    // cover the current message alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.panel()->findChildren<QWidget *>(QStringLiteral("overlayMessage")).size(), 1);
}

TEST_F(OverlayTest, ExportsAndTheirNotices)
{
    Promise loading;
    controller.show(&view, pendingFrom(loading), QStringLiteral("  Свод по району  "));
    // The data is still being computed, so each export refuses with a notice of its own and writes
    // nothing to open.
    controller.exportToExcel();
    controller.exportToWord();
    EXPECT_EQ(notices, (QStringList{QStringLiteral("Нет таблицы для печати"), QStringLiteral("Нет таблицы для печати")}));
    finish(loading, sample());
    // The caller's title is trimmed and leads; the title of the data follows as the second part.
    // The file name is taken from the first part.
    EXPECT_EQ(controller.printTitleParts(), (std::pair<QString, std::optional<QString>>{QStringLiteral("Свод по району"), sample().title}));
    EXPECT_EQ(controller.fileStem(), QStringLiteral("Свод по району"));

    QTemporaryDir dir;
    setExportTempDirectoryForTesting(dir.path());
    QStringList opened;
    // The opener stands for the operating system and is process-wide. It captures a local list, so
    // it must be replaced before this test returns.
    setOsFileOpener([&](const QString &path) {
        opened.append(path);
        return true;
    });
    notices.clear();
    controller.exportToExcel();
    controller.exportToWord();
    EXPECT_EQ(notices, (QStringList{QStringLiteral("Открыто в Excel (временный файл в temp)."),
                                    QStringLiteral("Открыто в Word (временный файл в temp).")}));
    ASSERT_EQ(opened.size(), 2);
    const XlsxWorkbookReader book(readFileBytes(opened[0]));
    // The two titles take sheet rows 0 and 1, and the first data row is at row 3.
    EXPECT_EQ(book.sheets().first().text(0, 0), QStringLiteral("Свод по району"));
    EXPECT_EQ(book.sheets().first().text(1, 0), sample().title);
    EXPECT_EQ(book.sheets().first().text(3, 0), QStringLiteral("ЦРБ"));

    // Opening fails: the save dialog, with the suffix added.
    setOsFileOpener([](const QString &) { return false; });
    QStringList asked;
    // Asked just when opening has failed. The answer has no extension, and the notices below show
    // that .xlsx or .docx was appended.
    controller.setSavePathPicker([&](const QString &title, const QString &name, const QString &ext) -> std::optional<QString> {
        asked.append(title + u'|' + name + u'|' + ext);
        return QDir(dir.path()).filePath(QStringLiteral("итог"));
    });
    notices.clear();
    controller.exportToExcel();
    controller.exportToWord();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Печать таблицы в Excel|Свод по району.xlsx|xlsx"),
                                  QStringLiteral("Печать таблицы в Word|Свод по району.docx|docx")}));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("Файл сохранён: ") + QDir(dir.path()).filePath(QStringLiteral("итог.xlsx")),
                                    QStringLiteral("Документ сохранён: ") + QDir(dir.path()).filePath(QStringLiteral("итог.docx"))}));
    // An empty answer means the user cancelled the dialog, which is not reported as an error or as
    // a saved file.
    controller.setSavePathPicker([](const QString &, const QString &, const QString &) { return std::optional<QString>(); });
    notices.clear();
    controller.exportToExcel();
    controller.exportToWord();
    EXPECT_TRUE(notices.isEmpty());
    // Both settings outlive the test, and the temp directory is deleted with dir, so they are
    // reset for the tests that follow.
    setOsFileOpener({});
    setExportTempDirectoryForTesting(QString());
}

TEST(ToolWindow, FrameRulesAndEscapeRegistration)
{
    OrvantaToolWindow window;
    window.setBodyHeight(100);
    // A body height of 100 is raised to the floor of 160.
    EXPECT_EQ(window.bodyBoxHeight(), 160);
    // The window itself is not shown, so isVisible() would be false in any case; isVisibleTo()
    // tells whether the button would appear along with it.
    EXPECT_FALSE(window.maximizeButton()->isVisibleTo(&window));
    EXPECT_EQ(window.collapseButton()->toolTip(), QStringLiteral("Свернуть"));
    window.setCollapsed(true);
    EXPECT_EQ(window.frameHeight(), 30);
    EXPECT_EQ(window.collapseButton()->toolTip(), QStringLiteral("Развернуть"));
    window.setCollapsed(false);
    int drags = 0;
    window.setOnDrag([&](const OrvantaPointerMove &) { ++drags; });
    window.setOnToggleMaximized([] {});
    window.setMaximized(true);
    // A maximised window swallows the drag before the handler is reached. The same move is
    // reported once the state is cleared, which brings the count to 1.
    window.dragBy({{5, 5}, {0, 0}});
    EXPECT_EQ(drags, 0);
    EXPECT_FALSE(window.gripShown());
    window.setMaximized(false);
    window.dragBy({{5, 5}, {0, 0}});
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(window.maximizeButton()->toolTip(), QStringLiteral("Развернуть"));
}

} // namespace
