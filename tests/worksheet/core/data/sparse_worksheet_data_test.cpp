/*
 * Drives SparseWorksheetData through its public calls and checks two things together: the state
 * that can be read back and the change events a listener receives. Most tests prepare a store,
 * attach an EventLog, make the calls under test and then use deliver() to run the event loop and
 * take the notices. Where the log is attached matters, because a listener hears nothing of earlier
 * writes. The tests also fix how wide a range an event reports, which calls stay silent and what
 * remains after a refused or interrupted call. The filled-range test runs one script on two
 * stores, by range and by cell, and requires equal reads and events.
 */
#include "core/utils/app_error.h"
#include "worksheet/core/data/sparse_worksheet_data.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace worksheet;

namespace {

// Collects the store's change notices as they are delivered.
class EventLog {
public:
    // The callbacks capture this, so the log must stay at one address while the store can still
    // call it. The QObject member prevents copying, and declaring the log after its store destroys
    // the log first.
    explicit EventLog(SparseWorksheetData &store)
    {
        store.changes().listen(&_context, [this](const DataChangeEvent &event) { events.push_back(event); },
                               [this] { done = true; });
    }
    // Events reach the vector only when the event loop runs, so this runs it and then swaps the
    // vector out. The swap leaves events empty, so the next call returns just what was raised in
    // between. Tests also call it and ignore the result to drop notices from their setup.
    std::vector<DataChangeEvent> deliver()
    {
        QCoreApplication::processEvents();
        std::vector<DataChangeEvent> delivered;
        delivered.swap(events);
        return delivered;
    }

    std::vector<DataChangeEvent> events;
    bool done = false;

private:
    // Declared after events and done, so it is destroyed before them, while the data the callbacks
    // write to still exists.
    QObject _context;
};

// Row comes first and both numbers start at zero: at(0, 0) is A1 and at(2, 1) is B3.
CellCoordinate at(int row, int column) { return CellCoordinate(row, column); }
CellValue num(double value) { return CellValue::number(value); }

// Turns a refusal into text that can be compared. If the action returns normally, the marker text
// makes the comparison fail readably; an exception of another type passes through to the test
// framework.
QString errorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Sets just the background, so two results are equal when their colours are. Small numbers such as
// 1 and 2 serve as colours that are easy to tell apart.
CellStyle filled(Argb color)
{
    CellStyle style;
    style.backgroundColor = color;
    return style;
}

} // namespace

TEST(SparseWorksheetDataTest, EventsArriveAfterTheCallInOrder)
{
    SparseWorksheetData store(10, 10);
    EventLog log(store);
    Cell cell;
    cell.value = num(1);
    store.setCellAt(at(0, 0), cell);
    store.setStyle(at(1, 1), filled(0xFF00FF00));
    // The event loop has not run since the two writes, so a notice already in the log would mean
    // the store calls its listeners from inside the write.
    EXPECT_TRUE(log.events.empty());
    // The listener reads the state after the change.
    EXPECT_EQ(store.getCell(at(0, 0)), num(1));
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], DataChangeEvent::cellValue(at(0, 0)));
    EXPECT_EQ(events[1], DataChangeEvent::cellStyle(at(1, 1)));
    EXPECT_EQ(events[0].toString(), QStringLiteral("DataChangeEvent.cellValue(CellCoordinate(A1))"));
}

TEST(SparseWorksheetDataTest, ListenerGetsOnlyLaterEvents)
{
    SparseWorksheetData store(5, 5);
    store.setStyle(at(0, 0), filled(1));
    // The notice for the first style has not been delivered yet when this log is attached. The
    // test therefore shows that a pending notice does not reach a listener that came after the
    // write.
    EventLog late(store);
    store.setStyle(at(0, 1), filled(2));
    const auto events = late.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cell, at(0, 1));
}

TEST(SparseWorksheetDataTest, AssignmentReplacesAllFourParts)
{
    SparseWorksheetData store(5, 5);
    EventLog log(store);
    Cell full;
    full.value = num(3);
    full.format = CellFormat(CellFormatType::number, QStringLiteral("0.00"));
    full.richText = RichText{TextRun{QStringLiteral("3"), std::nullopt}};
    store.setCellAt(at(2, 2), full);
    EXPECT_EQ(store.cellAt(at(2, 2)), full);

    // Only the style is present here, so assigning this cell must remove the value, format and
    // rich text stored above. Merging the parts instead would leave the 3 behind.
    Cell styleOnly;
    styleOnly.style = filled(0xFF112233);
    store.setCellAt(at(2, 2), styleOnly);
    EXPECT_FALSE(store.hasValue(at(2, 2)));
    EXPECT_FALSE(store.getFormat(at(2, 2)).has_value());
    EXPECT_FALSE(store.getRichText(at(2, 2)).has_value());
    EXPECT_EQ(store.getStyle(at(2, 2)), filled(0xFF112233));
    // Even an unchanged assignment is announced.
    store.setCellAt(at(2, 2), styleOnly);
    // An empty cell stores nothing, so the read below gives no cell, yet the call is announced. It
    // is the fourth assignment and so the fourth event, and all four have the cellValue type even
    // where just a style changed.
    store.setCellAt(at(4, 4), Cell{});
    EXPECT_FALSE(store.cellAt(at(4, 4)).has_value());
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 4u);
    for (const auto &event : events)
        EXPECT_EQ(event.type, DataChangeType::cellValue);
}

TEST(SparseWorksheetDataTest, MapsKeepFirstStoredOrder)
{
    SparseWorksheetData store(10, 10);
    store.batchUpdate([](WorksheetDataBatch &batch) {
        batch.setCell(at(5, 5), num(1));
        batch.setCell(at(0, 0), num(2));
        batch.setCell(at(3, 3), num(3));
        batch.setCell(at(5, 5), num(4)); // replaced: keeps its place
        batch.setCell(at(0, 0), std::nullopt);
        batch.setCell(at(0, 0), num(5)); // removed and stored again: moves to the end
    });
    // The result follows stored order, not row order. Cell (5,5) comes first with its replaced
    // value 4, then (3,3), and (0,0) comes last because its removal gave up its earlier place.
    const auto entries = store.getCellsInRange(CellRange(0, 0, 9, 9));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(at(5, 5), num(4)));
    EXPECT_EQ(entries[1], std::make_pair(at(3, 3), num(3)));
    EXPECT_EQ(entries[2], std::make_pair(at(0, 0), num(5)));
    // Both corners belong to the range, so (3,3) and (5,5) are counted while (0,0) is left out.
    EXPECT_EQ(store.getCellsInRange(CellRange(3, 3, 5, 5)).size(), 2u);
}

// The event carries the smallest box around the touched cells: writes at (1,1) and (4,3) give rows
// 1 to 4 and columns 1 to 3. Removing a missing value touches nothing, but removing a missing
// format or rich text still counts as a touch. Clears over empty cells do not.
TEST(SparseWorksheetDataTest, BatchRaisesOneEventOverTheTouchedBox)
{
    struct Case {
        const char *name;
        std::function<void(WorksheetDataBatch &)> update;
        // No value here means that the batch must raise no event at all.
        std::optional<CellRange> expected;
    } cases[] = {
        {"two cells", [](WorksheetDataBatch &b) { b.setCell(at(1, 1), num(1)); b.setCell(at(4, 3), num(2)); }, CellRange(1, 1, 4, 3)},
        {"removing nothing", [](WorksheetDataBatch &b) { b.setCell(at(1, 1), std::nullopt); b.setCell(at(2, 2), std::nullopt); }, std::nullopt},
        {"empty format removal", [](WorksheetDataBatch &b) { b.setFormat(at(3, 2), std::nullopt); }, CellRange(3, 2, 3, 2)},
        {"empty rich text removal", [](WorksheetDataBatch &b) { b.setRichText(at(0, 4), std::nullopt); }, CellRange(0, 4, 0, 4)},
        {"style", [](WorksheetDataBatch &b) { b.setStyle(at(2, 0), filled(1)); }, CellRange(2, 0, 2, 0)},
        {"clear over empty cells", [](WorksheetDataBatch &b) { b.clearValues(CellRange(5, 5, 8, 8)); b.clearStyles(CellRange(5, 5, 8, 8)); b.clearFormats(CellRange(5, 5, 8, 8)); }, std::nullopt},
        {"nothing", [](WorksheetDataBatch &) {}, std::nullopt},
    };
    for (const Case &c : cases) {
        // A new store and log for each case keep cells and pending events of one case out of the
        // next.
        SparseWorksheetData store(10, 10);
        EventLog log(store);
        store.batchUpdate(c.update);
        const auto events = log.deliver();
        if (!c.expected) {
            EXPECT_TRUE(events.empty()) << c.name;
            continue;
        }
        // A wrong count ends the whole test here, which also keeps events[0] from being read out
        // of an empty vector.
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0], DataChangeEvent::rangeChanged(*c.expected)) << c.name;
    }
}

TEST(SparseWorksheetDataTest, BatchClearsTouchOnlyWhatTheyRemove)
{
    SparseWorksheetData store(10, 10);
    // Each cell gets one different part, so the boxes reported below show which parts each clear
    // removed. The log is attached afterwards and does not see this batch.
    store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(at(2, 2), num(1));
        b.setRichText(at(6, 1), RichText{});
        b.setStyle(at(7, 7), filled(1));
        b.setFormat(at(0, 9), CellFormat());
    });
    EventLog log(store);
    // Clearing values takes rich text along. The value at (2,2) and the rich text at (6,1) go, so
    // the box is rows 2 to 6 and columns 1 to 2, much smaller than the range cleared.
    store.batchUpdate([](WorksheetDataBatch &b) { b.clearValues(CellRange(0, 0, 9, 5)); });
    // Two clears in one batch share one box: the style at (7,7) and the format at (0,9) give rows
    // 0 to 7 and columns 7 to 9.
    store.batchUpdate([](WorksheetDataBatch &b) { b.clearStyles(CellRange(0, 0, 9, 9)); b.clearFormats(CellRange(0, 0, 9, 9)); });
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].range, CellRange(2, 1, 6, 2));
    EXPECT_EQ(events[1].range, CellRange(0, 7, 7, 9));
    // The style was the sole part of this cell, so with it gone the cell reads as absent.
    EXPECT_EQ(store.cellAt(at(7, 7)), std::nullopt);
}

// A batch is not rolled back. The exception leaves batchUpdate, the value written before it stays,
// and listeners are not told, so a caller that catches the error cannot rely on an event to
// refresh its view.
TEST(SparseWorksheetDataTest, ThrowingBatchKeepsItsWritesAndRaisesNothing)
{
    SparseWorksheetData store(5, 5);
    EventLog log(store);
    EXPECT_THROW(store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(at(0, 0), num(1));
        throw AppError::state(QStringLiteral("stop"));
    }),
                 AppError);
    EXPECT_EQ(store.getCell(at(0, 0)), num(1));
    EXPECT_TRUE(log.deliver().empty());
}

TEST(SparseWorksheetDataTest, RangeClearsAndTheirEvents)
{
    SparseWorksheetData store(10, 10);
    EventLog log(store);
    // On an empty store these three calls produce one event between them, and it carries the range
    // that was asked for.
    store.clearRange(CellRange(0, 0, 2, 2));
    store.clearRichTextInRange(CellRange(0, 0, 2, 2));
    store.unmergeCellsInRange(CellRange(0, 0, 2, 2));
    auto events = log.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], DataChangeEvent::rangeChanged(CellRange(0, 0, 2, 2)));

    store.setRichText(at(1, 1), RichText{TextRun{QStringLiteral("x"), std::nullopt}});
    Cell cell;
    cell.value = num(1);
    cell.style = filled(1);
    cell.format = CellFormat();
    store.setCellAt(at(1, 2), cell);
    store.mergeCells(CellRange(4, 4, 5, 5));
    // Drops the notices of the three setup calls, so the count below covers just the two clears.
    log.deliver();
    // Unlike a clear in a batch, this reports the whole requested range, (0,0) to (3,3), although
    // the only rich text in it is at (1,1).
    store.clearRichTextInRange(CellRange(0, 0, 3, 3));
    store.clearRange(CellRange(0, 0, 9, 9));
    events = log.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].range, CellRange(0, 0, 3, 3));
    EXPECT_FALSE(store.getRichText(at(1, 1)).has_value());
    EXPECT_FALSE(store.cellAt(at(1, 2)).has_value());
    // Merged regions survive a clear.
    EXPECT_EQ(store.mergedCells().regionCount(), 1);
}

TEST(SparseWorksheetDataTest, PopulatedNeighboursCountOnlyValues)
{
    SparseWorksheetData store(20, 20);
    // Row 3 has values in columns 2 and 9 with a styled cell between them, and column 2 has values
    // in rows 3 and 8. A search that stopped at styles would answer 5.
    store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(at(3, 2), num(1));
        b.setCell(at(3, 9), num(1));
        b.setCell(at(8, 2), num(1));
        b.setStyle(at(3, 5), filled(1));
    });
    // The starting column is part of the search: from 3 it passes the styled column 5 and finds 9,
    // from 9 it finds 9 itself, and from 10 nothing is left.
    EXPECT_EQ(store.findNextPopulatedColumn(3, 3), 9);
    EXPECT_EQ(store.findNextPopulatedColumn(3, 9), 9);
    EXPECT_EQ(store.findNextPopulatedColumn(3, 10), std::nullopt);
    EXPECT_EQ(store.findPrevPopulatedColumn(3, 8), 2);
    EXPECT_EQ(store.findPrevPopulatedColumn(3, 1), std::nullopt);
    // The row searches take the column first. This one looks down column 2 from row 4 and finds
    // row 8; the next looks up from row 7 and finds row 3.
    EXPECT_EQ(store.findNextPopulatedRow(2, 4), 8);
    EXPECT_EQ(store.findPrevPopulatedRow(2, 7), 3);
    // Column 5 holds a style but no value, so there is nothing to find.
    EXPECT_EQ(store.findPrevPopulatedRow(5, 19), std::nullopt);
}

// The top left cell keeps its value. Another covered cell loses its value but keeps its style, and
// the loss is not announced separately: the merge event is the single notice.
TEST(SparseWorksheetDataTest, MergeKeepsTheAnchorValueOnly)
{
    SparseWorksheetData store(10, 10);
    Cell styled;
    styled.value = num(2);
    styled.style = filled(0xFF00FF00);
    store.batchUpdate([](WorksheetDataBatch &b) { b.setCell(at(0, 0), num(1)); });
    store.setCellAt(at(1, 1), styled);
    EventLog log(store);
    store.mergeCells(CellRange(0, 0, 1, 1));
    EXPECT_EQ(store.getCell(at(0, 0)), num(1));
    EXPECT_FALSE(store.hasValue(at(1, 1)));
    EXPECT_EQ(store.getStyle(at(1, 1)), filled(0xFF00FF00));
    EXPECT_EQ(store.mergedCells().getRegion(at(1, 1)), MergeRegion{CellRange(0, 0, 1, 1)});
    EXPECT_EQ(store.mergedCells().resolveAnchor(at(1, 1)), at(0, 0));
    // A cell outside every region is its own anchor, so callers can resolve a coordinate without
    // first asking whether it is merged.
    EXPECT_EQ(store.mergedCells().resolveAnchor(at(5, 5)), at(5, 5));
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], DataChangeEvent::merged(CellRange(0, 0, 1, 1)));
    EXPECT_EQ(events[0].toString(), QStringLiteral("DataChangeEvent.merge(CellRange(A1:B2))"));
}

// A merge must be checked in full before it writes. The value at (0,1) lies inside A1:B2, so a
// merge that dropped covered values before finding the overlap at B2 would lose the 7.
TEST(SparseWorksheetDataTest, RefusedMergesChangeNothing)
{
    SparseWorksheetData store(10, 10);
    store.mergeCells(CellRange(1, 1, 2, 2));
    store.batchUpdate([](WorksheetDataBatch &b) { b.setCell(at(0, 1), num(7)); });
    EventLog log(store);
    struct Case {
        CellRange range;
        const char *message;
    } cases[] = {
        {CellRange(0, 0, 0, 0), "Merge range must contain at least 2 cells: CellRange(A1:A1)"},
        {CellRange(0, 0, 1, 1),
         "Cannot merge CellRange(A1:B2): cell CellCoordinate(B2) is already in merge region MergeRegion(CellRange(B2:C3))"},
        {CellRange(2, 0, 3, 3),
         "Cannot merge CellRange(A3:D4): cell CellCoordinate(B3) is already in merge region MergeRegion(CellRange(B2:C3))"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorText([&] { store.mergeCells(c.range); }), QString::fromUtf8(c.message));
        EXPECT_EQ(store.mergedCells().regionCount(), 1);
        // The existing region B2:C3 covers 2 by 2 cells. A count above 4 would show that a refused
        // merge had left some of its cells registered.
        EXPECT_EQ(store.mergedCells().coveredCellCount(), 4);
        EXPECT_FALSE(store.mergedCells().isMerged(at(0, 0)));
        EXPECT_EQ(store.getCell(at(0, 1)), num(7));
    }
    EXPECT_TRUE(log.deliver().empty());
}

TEST(SparseWorksheetDataTest, UnmergeRemovesWholeRegionsMeetingTheRange)
{
    SparseWorksheetData store(10, 10);
    store.mergeCells(CellRange(1, 1, 2, 2));
    store.mergeCells(CellRange(5, 5, 5, 7));
    store.mergeCells(CellRange(8, 0, 9, 0));
    EventLog log(store);
    // One covered cell is enough to remove the whole region, which is why (1,1) is free
    // afterwards. The event still reports the requested cell (2,2), not the larger area that was
    // unmerged.
    store.unmergeCellsInRange(CellRange::single(at(2, 2)));
    EXPECT_EQ(store.mergedCells().regionCount(), 2);
    EXPECT_FALSE(store.mergedCells().isMerged(at(1, 1)));
    EXPECT_EQ(store.mergedCells().regionsInRange(CellRange(0, 0, 9, 9)).size(), 2);
    // The remaining regions keep the order in which they were merged, so the second one is now
    // first.
    EXPECT_EQ(store.mergedCells().regions().first().range, CellRange(5, 5, 5, 7));
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], DataChangeEvent::rangeChanged(CellRange::single(at(2, 2))));

    // Any covered cell identifies the region; (5,6) is its middle cell, not its anchor. The later
    // call on the uncovered (0,0) changes nothing.
    store.mergedCells().unmerge(at(5, 6));
    EXPECT_EQ(store.mergedCells().regionCount(), 1);
    store.mergedCells().unmerge(at(0, 0));
    EXPECT_EQ(store.mergedCells().regionCount(), 1);
}

TEST(SparseWorksheetDataTest, FillRangeWritesGeneratedPartsInOneEvent)
{
    SparseWorksheetData store(10, 10);
    Cell source;
    source.value = CellValue::formula(QStringLiteral("=A1"));
    source.style = filled(0xFF0000FF);
    store.setCellAt(at(0, 1), source);
    store.batchUpdate([](WorksheetDataBatch &b) { b.setStyle(at(2, 1), filled(0xFFFFFFFF)); });
    EventLog log(store);
    int calls = 0;
    // The generator runs once for each of the three targets and gets the source cell each time.
    // For row 1 it appends the row number to "=A1", which gives "=A11".
    store.fillRange(CellRange(1, 1, 3, 1), at(0, 1), [&](CellCoordinate target, const std::optional<Cell> &from) -> std::optional<Cell> {
        ++calls;
        // Returning no cell means that this target is not written. The event therefore ends at row
        // 2 although the requested range ends at row 3.
        if (target.row == 3)
            return std::nullopt;
        // Only the value is set, so other parts of the target stay as they were. That differs from
        // setCellAt, where an absent part is removed.
        Cell generated;
        generated.value = CellValue::formula(from->value->stringValue() + QString::number(target.row));
        return generated;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(store.getCell(at(1, 1)), CellValue::formula(QStringLiteral("=A11")));
    EXPECT_EQ(store.getStyle(at(2, 1)), filled(0xFFFFFFFF)); // absent parts stay
    EXPECT_FALSE(store.hasValue(at(3, 1)));
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].range, CellRange(1, 1, 2, 1));
}

TEST(SparseWorksheetDataTest, DisposedStoreRefusesWritesAndReadsEmpty)
{
    SparseWorksheetData store(10, 10);
    store.batchUpdate([](WorksheetDataBatch &b) { b.setCell(at(0, 0), num(1)); });
    store.mergeCells(CellRange(2, 2, 3, 3));
    EventLog log(store);
    store.dispose();
    // Runs the event loop before done is checked; notices gathered so far are dropped.
    log.deliver();
    EXPECT_TRUE(log.done);
    EXPECT_TRUE(store.isDisposed());
    EXPECT_FALSE(store.getCell(at(0, 0)).has_value());
    EXPECT_EQ(store.mergedCells().regionCount(), 0);
    const QString disposed = QStringLiteral("SparseWorksheetData has been disposed");
    // Each call must fail with the same message whatever its arguments. The empty batch and the
    // merge copy from a source without regions would have no effect on a live store, so the
    // disposed check has to come before any early return.
    const std::function<void()> writes[] = {
        [&] { store.setCellAt(at(0, 0), Cell{}); },
        [&] { store.setStyle(at(0, 0), CellStyle{}); },
        [&] { store.setRichText(at(0, 0), RichText{}); },
        [&] { store.batchUpdate([](WorksheetDataBatch &) {}); },
        [&] { store.fillRange(CellRange(0, 0, 1, 1), at(0, 0), [](CellCoordinate, const std::optional<Cell> &) { return std::nullopt; }); },
        [&] { store.smartFill(CellRange(0, 0, 0, 0), at(3, 0)); },
        [&] { store.clearRange(CellRange(0, 0, 1, 1)); },
        [&] { store.clearRichTextInRange(CellRange(0, 0, 1, 1)); },
        [&] { store.mergeCells(CellRange(0, 0, 1, 1)); },
        [&] { store.unmergeCellsInRange(CellRange(0, 0, 1, 1)); },
        [&] { store.replicateMerges(CellRange(0, 0, 1, 1), CellRange(2, 0, 3, 1), true); },
    };
    for (const auto &write : writes)
        EXPECT_EQ(errorText(write), disposed);
    // Disposing again is allowed: it neither throws nor raises an event.
    store.dispose();
    EXPECT_TRUE(log.deliver().empty());
}

TEST(SparseWorksheetDataTest, ReplicateMergesRepeatsBlocksThatFit)
{
    SparseWorksheetData store(20, 5);
    store.mergeCells(CellRange(0, 0, 1, 0)); // inside the source
    store.mergeCells(CellRange(0, 3, 4, 3)); // not wholly inside: not copied
    store.mergeCells(CellRange(4, 0, 4, 1)); // meets the target: removed
    store.batchUpdate([](WorksheetDataBatch &b) { b.setCell(at(3, 0), num(9)); b.setCell(at(2, 0), num(8)); });
    EventLog log(store);
    // The source is two rows high, so copies start at rows 2, 4 and 6. The first two become
    // (2,0)-(3,0) and (4,0)-(5,0); the third would need row 7, past the target's end at row 6, and
    // is left out.
    store.replicateMerges(CellRange(0, 0, 1, 1), CellRange(2, 0, 6, 1), true);
    QList<CellRange> ranges;
    for (const MergeRegion &region : store.mergedCells().regions())
        ranges.append(region.range);
    // Surviving regions keep their order and the copies follow. The region in column 3 stays
    // because the target covers columns 0 and 1 only.
    EXPECT_EQ(ranges, (QList<CellRange>{CellRange(0, 0, 1, 0), CellRange(0, 3, 4, 3), CellRange(2, 0, 3, 0), CellRange(4, 0, 5, 0)}));
    // Cell (2,0) is the anchor of the first copy and keeps its 8, while (3,0) is covered by it and
    // loses its 9.
    EXPECT_EQ(store.getCell(at(2, 0)), num(8));
    EXPECT_FALSE(store.hasValue(at(3, 0)));
    const auto events = log.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].range, CellRange(2, 0, 6, 1));

    // Without merged blocks in the source nothing happens.
    store.replicateMerges(CellRange(10, 0, 11, 1), CellRange(12, 0, 15, 1), true);
    EXPECT_TRUE(log.deliver().empty());
}

namespace {

// One write of the styles scripts below.
struct StyleStep {
    enum Kind { fill, set, clearStyles, clearRange, replaceCell } kind;
    // The set and replaceCell steps use only the top left cell of this range.
    CellRange range;
    // The colour for fill and set, and the number stored by replaceCell. The two clears ignore it.
    int shade = 0;
};

// Applies a step; a fill either as one filled range or as a style set on
// each of its cells, which is what it must read as.
void applyStyleStep(SparseWorksheetData &store, const StyleStep &step, bool cellByCell)
{
    switch (step.kind) {
    case StyleStep::fill:
        store.batchUpdate([&](WorksheetDataBatch &b) {
            if (!cellByCell) {
                b.fillStyle(step.range, filled(Argb(step.shade)));
                return;
            }
            // The single styles stay inside one batch, so this path raises one event over the same
            // box as fillStyle. Separate setStyle calls on the store would make the event
            // comparison fail.
            for (CellCoordinate cell : step.range.cells())
                b.setStyle(cell, filled(Argb(step.shade)));
        });
        break;
    case StyleStep::set:
        store.setStyle(step.range.topLeft(), filled(Argb(step.shade)));
        break;
    case StyleStep::clearStyles:
        store.batchUpdate([&](WorksheetDataBatch &b) { b.clearStyles(step.range); });
        break;
    case StyleStep::clearRange:
        store.clearRange(step.range);
        break;
    case StyleStep::replaceCell:
        // The cell has a value and no style, so the assignment must also hide a style that came
        // from a range fill.
        store.setCellAt(step.range.topLeft(), Cell{num(step.shade), std::nullopt, std::nullopt, std::nullopt});
        break;
    }
}

std::vector<std::pair<CellCoordinate, CellStyle>> sortedStyles(const SparseWorksheetData &store, const CellRange &range)
{
    // One stored fill and many single styles may be listed in different orders. Sorting by cell
    // key leaves just the contents to compare.
    auto entries = store.getStylesInRange(range);
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first.key() < b.first.key(); });
    return entries;
}

} // namespace

// A filled range stores one entry, yet every read, clear and overwrite
// answers as if each of its cells had been given the style on its own.
TEST(SparseWorksheetDataTest, FilledRangeReadsAsItsStyleOnEveryCell)
{
    using S = StyleStep;
    // Later steps win over earlier ones. In the third case (3,3) ends with shade 1, as the fill
    // covers its own style, and (4,4) ends with shade 3 from the second fill.
    const struct {
        const char *name;
        std::vector<StyleStep> steps;
    } cases[] = {
        {"one fill", {{S::fill, CellRange(2, 2, 8, 6), 1}}},
        {"own style over a fill", {{S::fill, CellRange(2, 2, 8, 6), 1}, {S::set, CellRange::single(at(4, 4)), 2}}},
        {"fill over own styles and another fill",
         {{S::set, CellRange::single(at(3, 3)), 2}, {S::fill, CellRange(0, 0, 5, 5), 1}, {S::fill, CellRange(4, 4, 9, 9), 3}}},
        {"clear inside a fill", {{S::fill, CellRange(1, 1, 10, 10), 1}, {S::clearStyles, CellRange(4, 3, 6, 8)}}},
        {"clear across a fill's edge", {{S::fill, CellRange(1, 1, 6, 6), 1}, {S::clearStyles, CellRange(5, 0, 11, 3)}}},
        {"range clear then style again",
         {{S::fill, CellRange(0, 0, 11, 11), 1}, {S::clearRange, CellRange(2, 2, 3, 9)}, {S::set, CellRange::single(at(2, 5)), 2}}},
        {"replaced cell loses the filled style",
         {{S::fill, CellRange(0, 0, 4, 4), 1}, {S::replaceCell, CellRange::single(at(2, 2)), 7},
          {S::set, CellRange::single(at(3, 3)), 2}, {S::replaceCell, CellRange::single(at(3, 3)), 8}}},
        {"same style filled twice", {{S::fill, CellRange(0, 0, 3, 3), 1}, {S::fill, CellRange(2, 2, 6, 6), 1}}},
    };
    const CellRange all(0, 0, 11, 11);
    // Cuts through the fills instead of containing them. The first case fills rows 2 to 8 and
    // columns 2 to 6, so a read of this part must clip the fill on several sides.
    const CellRange part(3, 2, 7, 5);
    for (const auto &c : cases) {
        SparseWorksheetData filledStore(12, 12), cellStore(12, 12);
        EventLog filledLog(filledStore), cellLog(cellStore);
        for (const StyleStep &step : c.steps) {
            applyStyleStep(filledStore, step, false);
            applyStyleStep(cellStore, step, true);
        }
        for (CellCoordinate cell : all.cells()) {
            EXPECT_EQ(filledStore.getStyle(cell), cellStore.getStyle(cell)) << c.name << " at " << cell.toString().toStdString();
            EXPECT_EQ(filledStore.cellAt(cell), cellStore.cellAt(cell)) << c.name;
        }
        EXPECT_EQ(sortedStyles(filledStore, all), sortedStyles(cellStore, all)) << c.name;
        EXPECT_EQ(sortedStyles(filledStore, part), sortedStyles(cellStore, part)) << c.name;
        // The logs were attached before the first step and are read once, so this compares the
        // events of the whole script, in order.
        EXPECT_EQ(filledLog.deliver(), cellLog.deliver()) << c.name;
    }
}
