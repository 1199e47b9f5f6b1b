// The grid view over the demonstration table (305 × 62 cells, 18,000
// numbers in "0.00", 5 frozen header rows and 2 frozen side columns),
// offscreen at device pixel ratio 1 and 2: the first paint, the frame time
// of a scroll by one screen at several zooms (p50 and p99 over 200 frames),
// the tiles recorded per frame and the tile cache's memory; then a paste of
// a 200 × 50 block and its undo. The bare baseline draws the same visible
// numbers straight onto the canvas, without tiles or layers. A long table of
// 1,000 to 1,000,000 rows, every cell filled, is jumped through page by page
// to far positions, each frame paired with a bare QPainter drawing the same
// picture in the same run: the frame time must not depend on how far down
// the view is nor on how long the table is.
#include "bench_report.h"
#include "worksheet_demo/demo_table.h"

#include "core/utils/number_text.h"
#include "worksheet_view/view/worksheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using namespace worksheet;

constexpr QSize kWindow(1280, 720);

struct DemoGrid {
    std::unique_ptr<SparseWorksheetData> data = worksheet_demo::buildDemoTable();
    UndoManager undo;
    WorksheetController controller{&undo};
    EditController edit;
    std::unique_ptr<Worksheet> view;

    DemoGrid()
    {
        WorksheetOptions options;
        options.rowCount = worksheet_demo::kRows;
        options.columnCount = worksheet_demo::kColumns;
        options.customColumnWidths = worksheet_demo::demoColumnWidths();
        options.customRowHeights = worksheet_demo::demoRowHeights();
        options.freezeConfig = FreezeConfig{worksheet_demo::kHeaderRows, worksheet_demo::kSideColumns};
        view = std::make_unique<Worksheet>(data.get(), &controller, &edit, options);
        view->resize(kWindow);
        QCoreApplication::processEvents();
    }

    double paint(QImage &image)
    {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        view->paintGrid(painter, QSizeF(kWindow));
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    }
};

QImage canvas(double dpr)
{
    QImage image(kWindow * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void BM_FirstPaint(benchmark::State &state)
{
    const double dpr = double(state.range(0));
    QImage image = canvas(dpr);
    for (auto _ : state) {
        state.PauseTiming();
        DemoGrid grid;
        state.ResumeTiming();
        QPainter painter(&image);
        grid.view->paintGrid(painter, QSizeF(kWindow));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FirstPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 200 frames, each one screen further down (wrapping at the end of the
// table); the first frame at the zoom is not counted.
void BM_ScrollFrame(benchmark::State &state)
{
    const double zoom = double(state.range(0)) / 100.0;
    const double dpr = double(state.range(1));
    QImage image = canvas(dpr);
    std::vector<double> frames;
    int maxRecorded = 0;
    double recorded = 0;
    bool twice = false;
    qint64 peakBytes = 0;
    for (auto _ : state) {
        DemoGrid grid;
        grid.controller.setZoom(zoom);
        grid.paint(image);
        ScrollAxis *vertical = grid.controller.verticalScrollController();
        ScrollAxis *horizontal = grid.controller.horizontalScrollController();
        for (int frame = 0; frame < 200; ++frame) {
            double next = vertical->offset() + vertical->viewportExtent();
            if (next > vertical->maxScrollExtent() + 0.5) {
                next = 0;
                horizontal->jumpTo(horizontal->offset() + horizontal->viewportExtent() > horizontal->maxScrollExtent() + 0.5
                                       ? 0
                                       : horizontal->offset() + horizontal->viewportExtent());
            }
            vertical->jumpTo(next);
            frames.push_back(grid.paint(image));
            const int count = grid.view->tileManager()->lastRecordedCount();
            maxRecorded = std::max(maxRecorded, count);
            recorded += count;
            twice = twice || grid.view->tileManager()->lastRecordedTwice();
        }
        peakBytes = std::max(peakBytes, grid.view->tileManager()->peakPictureBytes());
    }
    state.counters["p50_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["tiles_per_frame"] = recorded / double(frames.size());
    state.counters["max_tiles_in_frame"] = maxRecorded;
    state.counters["recorded_twice"] = twice ? 1 : 0;
    state.counters["peak_cache_KiB"] = double(peakBytes) / 1024.0;
}
BENCHMARK(BM_ScrollFrame)
    ->Args({100, 1})->Args({50, 1})->Args({25, 1})->Args({10, 1})
    ->Args({100, 2})->Args({50, 2})->Args({25, 2})->Args({10, 2})
    ->Args({400, 2})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: the visible numbers of one screen at zoom 1 drawn straight
// onto the canvas with their "0.00" text.
void BM_BareVisibleNumbers(benchmark::State &state)
{
    QImage image = canvas(double(state.range(0)));
    const QFont font = WorksheetThemeData::gridFont(QStringLiteral("Roboto"), 14);
    const QFontMetricsF metrics(font);
    std::vector<double> frames;
    int top = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kWindow)), Qt::white);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int r = 0; r < 28; ++r)
            for (int c = 0; c < 12; ++c) {
                const QString text = numtext::fixedDecimals(((((top + r) % 300) * 7919 + c * 104729) % 100000) / 7.0, 2);
                painter.drawText(QPointF(50 + c * 100 + 96 - metrics.horizontalAdvance(text), 24 + r * 24 + 17), text);
            }
        painter.end();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        top += 28;
    }
    state.counters["p50_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
}
BENCHMARK(BM_BareVisibleNumbers)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);

// A frame that records nothing: replayed tiles, frozen panes, headers and
// the selection.
void BM_SteadyFrame(benchmark::State &state)
{
    DemoGrid grid;
    grid.controller.selectCell(CellCoordinate(10, 5));
    QImage image = canvas(double(state.range(0)));
    grid.paint(image);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.paint(image));
}
BENCHMARK(BM_SteadyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One tile of numbers recorded, and its picture replayed, on their own.
void BM_RecordTile(benchmark::State &state)
{
    DemoGrid grid;
    TileManager &tiles = *grid.view->tileManager();
    const TileCoordinate coordinate{3, 3};
    const CellRange range = tiles.getCellRangeForTile(coordinate);
    for (auto _ : state) {
        std::unique_ptr<QPicture> picture = grid.view->tilePainter()->renderTile(coordinate.pixelBounds(256, 256), range, ZoomBucket::full);
        benchmark::DoNotOptimize(picture->size());
    }
}
BENCHMARK(BM_RecordTile)->Unit(benchmark::kMicrosecond);

// The same tile drawn straight into a raster at device scale 1, by detail
// level: backgrounds only, text, text with lines.
void BM_RasterTile(benchmark::State &state)
{
    DemoGrid grid;
    TileManager &tiles = *grid.view->tileManager();
    const TileCoordinate coordinate{3, 3};
    const CellRange range = tiles.getCellRangeForTile(coordinate);
    const ZoomBucket bucket = ZoomBucket(state.range(0));
    for (auto _ : state) {
        QImage image = grid.view->tilePainter()->rasterizeTile(coordinate.pixelBounds(256, 256), range, bucket, 1.0);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RasterTile)->Arg(int(ZoomBucket::tenth))->Arg(int(ZoomBucket::quarter))->Arg(int(ZoomBucket::full))->Unit(benchmark::kMicrosecond);

void BM_ReplayTile(benchmark::State &state)
{
    DemoGrid grid;
    TileManager &tiles = *grid.view->tileManager();
    const TileCoordinate coordinate{3, 3};
    std::unique_ptr<QPicture> picture =
        grid.view->tilePainter()->renderTile(coordinate.pixelBounds(256, 256), tiles.getCellRangeForTile(coordinate), ZoomBucket::full);
    QImage image = canvas(double(state.range(0)));
    QPainter painter(&image);
    for (auto _ : state)
        painter.drawPicture(QPointF(0, 0), *picture);
    state.counters["picture_bytes"] = double(picture->size());
}
BENCHMARK(BM_ReplayTile)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A long table as a statistician keeps it: 5 frozen title rows, 2 frozen
// side columns (a name and a code) and 12 number columns, every cell filled,
// from 1,000 to 1,000,000 rows.
constexpr int kLongColumns = 14;
constexpr int kLongHeaderRows = 5;
constexpr int kLongSideColumns = 2;
constexpr int kLongRowHeight = 24;
constexpr int kLongColumnWidth = 100;
constexpr int kLongHeaderWidth = 50;  // the row numbers
constexpr int kLongHeaderHeight = 24; // the column letters
// The unfrozen rows a frame shows (the last one in part).
constexpr int kLongVisibleRows = (720 - kLongHeaderHeight - kLongHeaderRows * kLongRowHeight) / kLongRowHeight + 1;
constexpr int kLongJumps = 200;

double longValue(int row, int column) { return double((row * 7919 + column * 104729) % 100000) / 7.0; }

QString longSideText(int row, int column)
{
    return column == 0 ? QStringLiteral("Показатель %1").arg(row) : QString::number(row);
}

QString longTitleText(int row, int column) { return QStringLiteral("гр. %1.%2").arg(column + 1).arg(row + 1); }

struct LongGrid {
    int rows;
    std::unique_ptr<SparseWorksheetData> data;
    UndoManager undo;
    WorksheetController controller{&undo};
    EditController edit;
    std::unique_ptr<Worksheet> view;
    std::vector<int> targets; // first unfrozen row shown by each jump

    explicit LongGrid(int rowCount) : rows(rowCount), data(std::make_unique<SparseWorksheetData>(rowCount, kLongColumns))
    {
        const CellFormat twoDecimals(CellFormatType::number, QStringLiteral("0.00"));
        const int last = rows - kLongVisibleRows;
        for (int j = 0; j < kLongJumps; ++j)
            targets.push_back(kLongHeaderRows + int(qint64(last - kLongHeaderRows) * ((j * 37) % kLongJumps) / (kLongJumps - 1)));
        data->reserve(qsizetype(rows) * kLongColumns, qsizetype(rows) * (kLongColumns - kLongSideColumns));
        data->batchUpdate([&](WorksheetDataBatch &batch) {
            for (int r = 0; r < kLongHeaderRows; ++r)
                for (int c = 0; c < kLongColumns; ++c)
                    batch.setCell(CellCoordinate(r, c), CellValue::text(longTitleText(r, c)));
            for (int row = kLongHeaderRows; row < rows; ++row)
                for (int c = 0; c < kLongColumns; ++c) {
                    const CellCoordinate cell(row, c);
                    if (c < kLongSideColumns)
                        batch.setCell(cell, CellValue::text(longSideText(row, c)));
                    else
                        batch.setValueAndFormat(cell, CellValue::number(longValue(row, c)), twoDecimals);
                }
        });
        WorksheetOptions options;
        options.rowCount = rows;
        options.columnCount = kLongColumns;
        options.freezeConfig = FreezeConfig{kLongHeaderRows, kLongSideColumns};
        view = std::make_unique<Worksheet>(data.get(), &controller, &edit, options);
        view->resize(kWindow);
        QCoreApplication::processEvents();
    }

    void jump(int index)
    {
        controller.verticalScrollController()->jumpTo(double(targets[size_t(index)] - kLongHeaderRows) * kLongRowHeight);
    }

    double paint(QImage &image)
    {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        view->paintGrid(painter, QSizeF(kWindow));
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    }
};

// The bare frame: the picture ours draws, straight onto the canvas: the
// column letters and row numbers, the title rows, side columns and numbers
// of the rows in view with their gridlines.
double bareLongFrame(QImage &image, const QFont &font, const QFontMetricsF &metrics, int top)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kWindow)), Qt::white);
    painter.setFont(font);
    const int lines = kLongHeaderRows + kLongVisibleRows;
    const int shownColumns = (kWindow.width() - kLongHeaderWidth + kLongColumnWidth - 1) / kLongColumnWidth;
    painter.setPen(QColor::fromRgba(0xFFD4D4D4));
    for (int c = 0; c <= shownColumns; ++c)
        painter.drawLine(QPointF(kLongHeaderWidth + c * kLongColumnWidth + 0.5, 0),
                         QPointF(kLongHeaderWidth + c * kLongColumnWidth + 0.5, kWindow.height()));
    for (int r = 0; r <= lines; ++r)
        painter.drawLine(QPointF(0, kLongHeaderHeight + r * kLongRowHeight + 0.5),
                         QPointF(kWindow.width(), kLongHeaderHeight + r * kLongRowHeight + 0.5));
    painter.setPen(Qt::black);
    // Texts at their baselines, placed by their advance where they are not
    // left-aligned: the cheapest way QPainter has to draw them.
    const auto centred = [&](const QString &text, double left, double width, double top) {
        painter.drawText(QPointF(left + (width - metrics.horizontalAdvance(text)) / 2, top + 17), text);
    };
    for (int c = 0; c < shownColumns; ++c)
        centred(QString(QChar(u'A' + c)), kLongHeaderWidth + c * kLongColumnWidth, kLongColumnWidth, 0);
    const auto cell = [&](int line, int row, int c) {
        const QRectF rect(kLongHeaderWidth + c * kLongColumnWidth, kLongHeaderHeight + line * kLongRowHeight, kLongColumnWidth,
                          kLongRowHeight);
        if (row < kLongHeaderRows || c < kLongSideColumns) {
            const QString text = row < kLongHeaderRows ? longTitleText(row, c) : longSideText(row, c);
            painter.drawText(QPointF(rect.left() + 4, rect.top() + 17), text);
        } else {
            const QString text = numtext::fixedDecimals(longValue(row, c), 2);
            painter.drawText(QPointF(rect.right() - 4 - metrics.horizontalAdvance(text), rect.top() + 17), text);
        }
    };
    for (int line = 0; line < lines; ++line) {
        const int row = line < kLongHeaderRows ? line : top + line - kLongHeaderRows;
        centred(QString::number(row + 1), 0, kLongHeaderWidth, kLongHeaderHeight + line * kLongRowHeight);
        for (int c = 0; c < shownColumns; ++c)
            cell(line, row, c);
    }
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// Page jumps to far positions (the first frame not counted), each paired
// with the bare frame of the same rows, the one or the other first in turn.
void BM_LongTablePageJump(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QImage image = canvas(1.0);
    QImage bareImage = canvas(1.0);
    const QFont font = WorksheetThemeData::gridFont(QStringLiteral("Roboto"), 14);
    const QFontMetricsF metrics(font);
    std::vector<double> ours, bare, farOurs;
    for (auto _ : state) {
        state.PauseTiming();
        LongGrid grid(rows);
        grid.paint(image);
        state.ResumeTiming();
        for (int j = 0; j < kLongJumps; ++j) {
            const int top = grid.targets[size_t(j)];
            double frame = 0;
            if (j % 2 == 0) {
                grid.jump(j);
                frame = grid.paint(image);
                bare.push_back(bareLongFrame(bareImage, font, metrics, top));
            } else {
                bare.push_back(bareLongFrame(bareImage, font, metrics, top));
                grid.jump(j);
                frame = grid.paint(image);
            }
            ours.push_back(frame);
            if (top > rows * 9 / 10)
                farOurs.push_back(frame);
        }
    }
    const double oursP99 = percentile(ours, 0.99);
    const double bareP99 = percentile(bare, 0.99);
    state.counters["p50_ms"] = percentile(ours, 0.5);
    state.counters["p99_ms"] = oursP99;
    state.counters["far_p50_ms"] = farOurs.empty() ? 0.0 : percentile(farOurs, 0.5);
    state.counters["bare_p50_ms"] = percentile(bare, 0.5);
    state.counters["bare_p99_ms"] = bareP99;
    state.counters["ratio_p50"] = percentile(ours, 0.5) / percentile(bare, 0.5);
    bench_report::setRatio(state, oursP99, bareP99);
}
BENCHMARK(BM_LongTablePageJump)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

QString pasteBlock()
{
    QStringList lines;
    for (int r = 0; r < 200; ++r) {
        QStringList fields;
        for (int c = 0; c < 50; ++c)
            fields.append(QString::number((r * 50 + c) * 0.25, 'f', 2));
        lines.append(fields.join(u'\t'));
    }
    return lines.join(u'\n') + u'\n';
}

void BM_PasteBlock(benchmark::State &state)
{
    const QString text = pasteBlock();
    for (auto _ : state) {
        state.PauseTiming();
        DemoGrid grid;
        grid.controller.selectCell(CellCoordinate(worksheet_demo::kHeaderRows, worksheet_demo::kSideColumns));
        state.ResumeTiming();
        grid.view->clipboardHandler().pasteText(text, std::nullopt, [&](const QString &label, const CellRange &range, const std::function<void()> &m) {
            grid.view->actionContext().recordUndo(label, range, m);
        });
        benchmark::DoNotOptimize(grid.data->valueCount());
    }
}
BENCHMARK(BM_PasteBlock)->Unit(benchmark::kMillisecond);

void BM_UndoPaste(benchmark::State &state)
{
    const QString text = pasteBlock();
    for (auto _ : state) {
        state.PauseTiming();
        DemoGrid grid;
        grid.controller.selectCell(CellCoordinate(worksheet_demo::kHeaderRows, worksheet_demo::kSideColumns));
        grid.view->clipboardHandler().pasteText(text, std::nullopt, [&](const QString &label, const CellRange &range, const std::function<void()> &m) {
            grid.view->actionContext().recordUndo(label, range, m);
        });
        state.ResumeTiming();
        grid.view->actionContext().performUndo();
        benchmark::DoNotOptimize(grid.data->valueCount());
    }
}
BENCHMARK(BM_UndoPaste)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
