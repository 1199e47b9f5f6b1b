// The table fill screen on a large table, offscreen at 1280 × 720:
// - opening a table of 1000 data rows × 100 data columns (3 header rows,
//   2 side-title columns, 80 merged titles, 30 % of the cells filled) inside
//   a window that stays open, until the window has drawn the screen with its
//   grid into its own surface, locally and through a real server on 127.0.0.1
//   (target < 500 ms locally), beside the bare costs of the same run: the
//   sqlite3 read of the cells into a dense array and of the titles, and a
//   bare QPainter drawing the visible cells and titles once (the ratio of
//   the opening to the two together is printed), the store's fill context
//   and the grid builder;
// - pasting a 200 × 50 block with the control check mode on, on that table
//   with 300 intra-table controls of which 100 cycle over 200 rows: the save
//   (paste to stored) and the recheck (its timer firing to the tints and the
//   window refreshed), target < 200 ms together, and the longest stall of
//   the UI thread meanwhile, measured by a 1 ms heartbeat timer (target: no
//   gap over 16 ms), beside a bare sqlite3 loop writing the same cells and a
//   plain loop doing the checks' sums and comparisons over a dense array.
// All data is generated at start-up.

#include "bench_report.h"
#include "core/async/serial_executor.h"
#include "core/utils/number_text.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/domain/intra_table_control_evaluator.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "worksheet/core/data/worksheet_data_batch.h"
#include "worksheet_view/view/worksheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QFontMetricsF>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace worksheet;

namespace {

using bench_report::median;

constexpr int kYear = 2025;
constexpr int kFixedRows = 3;
constexpr int kFixedColumns = 2;
constexpr int kDataRows = 1000;
constexpr int kDataColumns = 100;
constexpr int kTotalRows = kFixedRows + kDataRows;
constexpr int kTotalColumns = kFixedColumns + kDataColumns;
constexpr int kPasteRows = 200;
constexpr int kPasteColumns = 50;
constexpr QSize kWindow(1280, 720);

// A data cell (0-based data row and column) is filled for 3 of every 10.
bool filled(int dataRow, int dataColumn)
{
    return (dataRow * 7 + dataColumn * 3) % 10 < 3;
}

double valueOf(int dataRow, int dataColumn)
{
    return 1 + (dataRow * 31 + dataColumn * 17) % 500;
}

int storedColumn(int dataColumn)
{
    return kFixedColumns + dataColumn + 2;
}

int storedRow(int dataRow)
{
    return kFixedRows + dataRow + 2;
}

// Waits as the program's event loop does, asleep until an event comes,
// instead of spinning beside the worker threads; a timer wakes it now and
// then, so that the limit holds.
void spinUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QTimer wake;
    wake.start(20);
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Preferences are not what is measured: kept in memory.
class MemoryUserSettings : public UserSettingsRepository {
public:
    UserUiConfig load(std::optional<qint64>) override { return {}; }
    void save(const UserUiConfig &, std::optional<qint64>) override {}
};

// One organisation, one form, the large table with its titles, values and
// controls.
struct LargeTable {
    qint64 hospital = 0;
    qint64 table = 0;
    int mergedTitles = 0;

    void fill(FixtureYear &year)
    {
        const qint64 type = year.addMedicalType(QStringLiteral("Больницы"), 1);
        const qint64 territory = year.addAdministration(QStringLiteral("Область"), std::nullopt, 0, 1);
        hospital = year.addAdministration(QStringLiteral("ЦРБ"), territory, type, 1);
        const qint64 form = year.addForm(QStringLiteral("Ф1"), QStringLiteral("Большая форма"), 1);
        year.linkTypeToForm(type, form);
        table = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Сведения"), kFixedColumns, kFixedRows,
                              kTotalColumns, kTotalRows);
        QList<QVariantList> titles;
        auto title = [&](int row, int col, int toRow, int toCol, const QString &text) {
            titles.append({table, row, col, toRow, toCol, text});
            if (toRow > row || toCol > col)
                ++mergedTitles;
        };
        // The corner: two titles over the three header rows.
        title(1, 1, 3, 1, QStringLiteral("Наименование"));
        title(1, 2, 3, 2, QStringLiteral("№ стр."));
        // Header row 1: 20 groups of 5 columns; row 2: 50 pairs; row 3: numbers.
        for (int g = 0; g < 20; ++g)
            title(1, 3 + g * 5, 1, 7 + g * 5, QStringLiteral("Раздел %1").arg(g + 1));
        for (int p = 0; p < 50; ++p)
            title(2, 3 + p * 2, 2, 4 + p * 2, QStringLiteral("Подраздел %1").arg(p + 1));
        for (int c = 3; c <= kTotalColumns; ++c)
            title(3, c, 3, c, QString::number(c));
        // Side: 8 group titles over 5 rows each, then one name per row;
        // the row numbers in the second column.
        for (int g = 0; g < 8; ++g)
            title(4 + g * 5, 1, 8 + g * 5, 1, QStringLiteral("Группа %1").arg(g + 1));
        for (int r = 4 + 8 * 5; r <= kTotalRows; ++r)
            title(r, 1, r, 1, QStringLiteral("Показатель %1").arg(r - kFixedRows));
        for (int r = 4; r <= kTotalRows; ++r)
            title(r, 2, r, 2, QString::number(r - kFixedRows));
        year.main().transaction([&](LocalDatabase &tx) {
            tx.executeBatch("INSERT INTO table_titles (table_id, row_index, col_index, merge_to_row, merge_to_col, "
                            "font_name, align_vertical, align_horizontal, text) VALUES (?, ?, ?, ?, ?, "
                            "'Times New Roman', 'C', 'C', ?)",
                            titles);
        });
        QList<QVariantList> cells;
        for (int r = 0; r < kDataRows; ++r)
            for (int c = 0; c < kDataColumns; ++c)
                if (filled(r, c))
                    cells.append({hospital, kYear, table, storedColumn(c), storedRow(r), valueOf(r, c)});
        year.userData().transaction([&](LocalDatabase &tx) {
            tx.executeBatch("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            cells);
        });
        // 300 controls, each saying that a cell is not below zero: 100 over
        // 200-row cycles, 200 on single cells.
        QList<QVariantList> controls;
        for (int i = 0; i < 300; ++i) {
            QString left, right, cycl;
            if (i < 100) {
                const int a = kFixedColumns + 1 + i % kDataColumns;
                const int b = kFixedColumns + 1 + (i * 7 + 3) % kDataColumns;
                const int from = 1 + (i % 5) * 200;
                left = QStringLiteral("ГР%1+ГР%2").arg(a).arg(b);
                right = QStringLiteral("ГР%1").arg(b);
                cycl = QStringLiteral("СТР[%1..%2]").arg(from).arg(from + 199);
            } else {
                const int r = 1 + (i * 13) % kDataRows;
                const int c = kFixedColumns + 1 + (i * 3) % kDataColumns;
                left = QStringLiteral("СТР%1ГР%2+СТР%1ГР%3").arg(r).arg(c).arg(c + (c < kTotalColumns ? 1 : 0));
                right = QStringLiteral("СТР%1ГР%2").arg(r).arg(c + (c < kTotalColumns ? 1 : 0));
            }
            controls.append({QStringLiteral("Ф1"), QStringLiteral("(1000)"), left, right, QStringLiteral(">="), cycl,
                             QStringLiteral("Контроль %1").arg(i + 1, 3, 10, QLatin1Char('0'))});
        }
        year.main().transaction([&](LocalDatabase &tx) {
            tx.executeBatch("INSERT INTO controls (form_name, table_name, left_expression, right_expression, "
                            "relation, cycl, comment, origin) VALUES (?, ?, ?, ?, ?, ?, ?, 'main')",
                            controls);
        });
    }
};

// The year on disk under a server's application root, so the same file
// serves the local store and the remote one.
struct Bench {
    std::optional<FixtureYear> year;
    QString root;
    LargeTable large;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<OrvantaApiClient> client;

    Bench()
    {
        auto databaseRoot = std::make_shared<QString>();
        HttpTestServer::Options options;
        options.prepareRoot = [this, databaseRoot](const QString &appRoot) {
            *databaseRoot = QDir(appRoot).filePath(QStringLiteral("database"));
            year.emplace(FixtureYear::createEmpty(QDir(*databaseRoot).filePath(QStringLiteral("2025"))));
            large.fill(*year);
            year->userData().execute("ANALYZE");
        };
        options.adjustSettings = [databaseRoot](AppRuntimeConfig &config) {
            config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *databaseRoot}};
            config.activeDatabasePath = *databaseRoot;
        };
        server = std::make_unique<HttpTestServer>(options);
        root = *databaseRoot;
        client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString());
        client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }

    std::shared_ptr<FormDataEntryRepository> store(bool remote)
    {
        if (remote)
            return std::make_shared<RemoteFormDataEntryRepository>(*client);
        return std::make_shared<LocalFormDataEntryRepository>(year->main(), year->userData());
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

// What the shell provides to a table fill screen.
std::shared_ptr<AppContext> screenContext(Bench &b, std::shared_ptr<FormDataEntryRepository> store,
                                          std::shared_ptr<SerialExecutor> executor)
{
    auto context = std::make_shared<AppContext>();
    auto builder = std::make_shared<RepositoryBuilder<FormDataEntryRepository>>();
    builder->build = [store] { return store; };
    context->provide<RepositoryBuilder<FormDataEntryRepository>>(builder);
    context->provide<SerialExecutor>(executor);
    auto settings = std::make_shared<RepositoryBuilder<UserSettingsRepository>>();
    settings->build = [] { return std::make_shared<MemoryUserSettings>(); };
    context->provide<RepositoryBuilder<UserSettingsRepository>>(settings);
    OrvantaSessionData data;
    data.config.year = kYear;
    data.config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), b.root}};
    data.config.activeDatabasePath = b.root;
    context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(data));
    return context;
}

// The window the screens open in, made once and kept, as the program's main
// window is: a screen opens inside a window that is already on screen.
QWidget &hostWindow()
{
    static QWidget *window = [] {
        auto *w = new QWidget;
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        w->resize(kWindow);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }();
    return *window;
}

// The year's serial executor, which the program makes once for the year and
// every screen of it shares.
std::shared_ptr<SerialExecutor> yearExecutor()
{
    static const auto executor = std::make_shared<SerialExecutor>();
    return executor;
}

// One open screen.
struct OpenScreen {
    std::shared_ptr<SerialExecutor> executor = yearExecutor();
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;

    OpenScreen(Bench &b, bool remote)
    {
        context = screenContext(b, b.store(remote), executor);
        FormTableFillScreenParams params;
        params.hospitalId = b.large.hospital;
        params.tableId = b.large.table;
        QWidget &window = hostWindow();
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params, &window);
        window.layout()->addWidget(screen.get());
    }

    // Shown, loaded and painted once; false when the grid did not come up.
    bool showAndPaint()
    {
        bool loaded = false;
        QObject::connect(screen.get(), &FormTableFillWorksheetScreen::loaded, screen.get(), [&loaded] { loaded = true; });
        screen->show();
        spinUntil([&] { return loaded; });
        if (!loaded || screen->loadError() || !screen->grid())
            return false;
        // The layout requests of the new grid, then what the window still
        // has to draw into its own surface. The loop above may already have
        // drawn the frame, right after the load: then nothing is left to
        // draw, and the grid's tiles are there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return screen->grid()->tileManager()->cache().size() > 0;
    }

    ~OpenScreen()
    {
        screen.reset();
        executor->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// --- Opening ----------------------------------------------------------------

// The bare read: the table's stored cells through the sqlite3 C API into a
// dense array by stored column and row. Answers its time in milliseconds.
double bareDenseRead(Bench &b, std::vector<double> &dense)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(b.year->userDataPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?",
                       -1, &stmt, nullptr);
    constexpr int kDenseColumns = kTotalColumns + 2;
    dense.assign(size_t(kDenseColumns) * size_t(kTotalRows + 2), 0.0);
    sqlite3_bind_int64(stmt, 1, b.large.hospital);
    sqlite3_bind_int64(stmt, 2, kYear);
    sqlite3_bind_int64(stmt, 3, b.large.table);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const qint64 column = sqlite3_column_int64(stmt, 0);
        const qint64 row = sqlite3_column_int64(stmt, 1);
        if (column >= 0 && column < kDenseColumns && row >= 0 && row < kTotalRows + 2)
            dense[size_t(row) * kDenseColumns + size_t(column)] = sqlite3_column_double(stmt, 2);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

// The bare titles: the table's title texts through the sqlite3 C API, by
// 1-based grid row and column of their first cell.
double bareTitleRead(Bench &b, std::vector<QString> &titles)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(b.year->mainPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT row_index, col_index, text FROM table_titles WHERE table_id = ?", -1, &stmt, nullptr);
    constexpr int kDenseColumns = kTotalColumns + 1;
    titles.assign(size_t(kDenseColumns) * size_t(kTotalRows + 1), QString());
    sqlite3_bind_int64(stmt, 1, b.large.table);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const qint64 row = sqlite3_column_int64(stmt, 0);
        const qint64 column = sqlite3_column_int64(stmt, 1);
        if (row > 0 && row <= kTotalRows && column > 0 && column <= kTotalColumns)
            titles[size_t(row) * kDenseColumns + size_t(column)] = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)), sqlite3_column_bytes(stmt, 2));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

// The bare first screen: the numbers and titles of the visible cells drawn
// once with a QPainter straight from the values and titles read, with their
// gridlines (no tiles, no styles, no merges). Answers its time in ms.
double bareGridPaint(const std::vector<double> &dense, const std::vector<QString> &titles, QImage &image)
{
    QElapsedTimer timer;
    timer.start();
    const QFont font(QStringLiteral("Roboto"), 10);
    const QFontMetricsF metrics(font);
    constexpr int kVisibleRows = 720 / 24;
    constexpr int kVisibleColumns = 1280 / 100 + 1;
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), kWindow), Qt::white);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(0xFFD4D4D4));
    for (int c = 0; c <= kVisibleColumns; ++c)
        painter.drawLine(QPointF(c * 100 + 0.5, 0), QPointF(c * 100 + 0.5, kWindow.height()));
    for (int r = 0; r <= kVisibleRows; ++r)
        painter.drawLine(QPointF(0, r * 24 + 0.5), QPointF(kWindow.width(), r * 24 + 0.5));
    painter.setPen(Qt::black);
    for (int r = 1; r <= kVisibleRows; ++r)
        for (int c = 1; c <= kVisibleColumns; ++c) {
            const QRectF rect((c - 1) * 100, (r - 1) * 24, 100, 24);
            if (r <= kFixedRows || c <= kFixedColumns) {
                painter.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignCenter, titles[size_t(r) * (kTotalColumns + 1) + size_t(c)]);
                continue;
            }
            const double v = dense[size_t(r + 1) * size_t(kTotalColumns + 2) + size_t(c + 1)];
            if (v == 0)
                continue;
            const QString text = QString::number(v);
            painter.drawText(QPointF(rect.right() - 3 - metrics.horizontalAdvance(text), rect.top() + 17), text);
        }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    return timer.nsecsElapsed() / 1e6;
}

// Ours: the screen from its creation to the first painted frame. Bare: the
// same cells and titles read by sqlite3 and the visible ones painted once.
void openToFirstPaint(benchmark::State &state, bool remote)
{
    Bench &b = bench();
    double ours = 0, bare = 0, bareRead = 0;
    std::vector<double> dense;
    std::vector<QString> titles;
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::optional<OpenScreen> open;
        open.emplace(b, remote);
        const bool painted = open->showAndPaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!painted) {
            state.SkipWithError("the grid was not painted");
            break;
        }
        state.SetIterationTime(seconds);
        ours += seconds * 1e3;
        state.counters["values"] = double(open->screen->values().size());
        state.counters["merges"] = double(open->screen->worksheetData()->mergedCells().regions().size());
        open.reset();
        const double read = bareDenseRead(b, dense) + bareTitleRead(b, titles);
        bareRead += read;
        bare += read + bareGridPaint(dense, titles, image);
    }
    state.counters["bare_read_ms"] = bareRead / double(state.iterations());
    state.counters["bare_ms"] = bare / double(state.iterations());
    bench_report::setRatio(state, ours, bare);
}

void BM_OpenToFirstPaintLocal(benchmark::State &state)
{
    openToFirstPaint(state, false);
}
BENCHMARK(BM_OpenToFirstPaintLocal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenToFirstPaintRemote(benchmark::State &state)
{
    openToFirstPaint(state, true);
}
BENCHMARK(BM_OpenToFirstPaintRemote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare read on its own.
void BM_BareCellRead(benchmark::State &state)
{
    Bench &b = bench();
    std::vector<double> dense;
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDenseRead(b, dense));
}
BENCHMARK(BM_BareCellRead)->Unit(benchmark::kMillisecond);

// The store's part of the opening, locally and through the server.
void fillContext(benchmark::State &state, bool remote)
{
    Bench &b = bench();
    const auto store = b.store(remote);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->loadTableFillContext(b.large.hospital, b.large.table, kYear)->cellValues.size());
}

void BM_FillContextLocal(benchmark::State &state)
{
    fillContext(state, false);
}
BENCHMARK(BM_FillContextLocal)->Unit(benchmark::kMillisecond);

void BM_FillContextRemote(benchmark::State &state)
{
    fillContext(state, true);
}
BENCHMARK(BM_FillContextRemote)->Unit(benchmark::kMillisecond);

// The floor of reading and writing an answer: its numbers, and the text
// between them, as they lie in the answer's text.
struct AnswerPieces {
    std::vector<std::pair<qsizetype, qsizetype>> texts; // before each number, and the tail
    std::vector<double> numbers;
};

// One pass over the text: strings skipped (their escapes with them), every
// number outside them read by std::from_chars. What any reader of the
// answer must do at least.
qsizetype bareScanNumbers(const QByteArray &text, std::vector<double> &numbers, AnswerPieces *pieces = nullptr)
{
    numbers.clear();
    const char *p = text.constData();
    const char *end = p + text.size();
    const char *textFrom = p;
    qsizetype strings = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            ++strings;
            for (++p; p < end && *p != '"'; ++p)
                if (*p == '\\')
                    ++p;
            ++p;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            double value = 0;
            const auto [next, error] = std::from_chars(p, end, value);
            if (error != std::errc()) {
                ++p;
                continue;
            }
            if (pieces)
                pieces->texts.emplace_back(textFrom - text.constData(), p - textFrom);
            numbers.push_back(value);
            p = next;
            textFrom = p;
            continue;
        }
        ++p;
    }
    if (pieces) {
        pieces->texts.emplace_back(textFrom - text.constData(), end - textFrom);
        pieces->numbers = numbers;
    }
    return strings;
}

// The answer written back from its numbers by std::to_chars, the text
// between them copied: what any writer of the answer must do at least.
qsizetype bareWriteNumbers(const QByteArray &answer, const AnswerPieces &pieces, std::string &out)
{
    out.clear();
    out.reserve(size_t(answer.size()) + 64);
    char digits[32];
    for (size_t i = 0; i < pieces.numbers.size(); ++i) {
        out.append(answer.constData() + pieces.texts[i].first, size_t(pieces.texts[i].second));
        // A whole number as an integer, the cheaper conversion.
        const double value = pieces.numbers[i];
        const bool whole = std::trunc(value) == value && std::fabs(value) < 9e15;
        const auto [end, error] = whole ? std::to_chars(digits, digits + sizeof digits, qint64(value))
                                        : std::to_chars(digits, digits + sizeof digits, value);
        if (error == std::errc())
            out.append(digits, size_t(end - digits));
    }
    const auto &tail = pieces.texts.back();
    out.append(answer.constData() + tail.first, size_t(tail.second));
    return qsizetype(out.size());
}


// The client's part of the remote fill context: the server's answer, taken
// once, read into the context; bare, one pass over the same text reading its
// numbers by std::from_chars. Rep by rep, the one or the other first in turn.
void BM_FillContextAnswerRead(benchmark::State &state)
{
    Bench &b = bench();
    const QByteArray answer = b.client->getJsonText(
        form_data_entry_paths::tableFillContext(b.large.table),
        {{QStringLiteral("hospitalId"), QString::number(b.large.hospital)}});
    std::vector<double> ours, bare, numbers;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        double read = 0;
        const auto runOurs = [&] {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(formTableFillContextFromJsonText(answer).cellValues.size());
            read = timer.nsecsElapsed() / 1e6;
        };
        const auto runBare = [&] {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(bareScanNumbers(answer, numbers));
            bare.push_back(timer.nsecsElapsed() / 1e6);
        };
        oursFirst.run(runOurs, runBare);
        ours.push_back(read);
        state.SetIterationTime(read / 1e3);
    }
    state.counters["bytes"] = double(answer.size());
    state.counters["numbers"] = double(numbers.size());
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    bench_report::setRatio(state, median(ours), median(bare));
}
BENCHMARK(BM_FillContextAnswerRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// The server's part beyond its store: the context written as the answer's
// text; bare, the same answer's numbers written by std::to_chars with the
// text between them copied. Rep by rep, the one or the other first in turn.
void BM_FillContextAnswerWrite(benchmark::State &state)
{
    Bench &b = bench();
    const auto context = b.store(false)->loadTableFillContext(b.large.hospital, b.large.table, kYear);
    const QByteArray answer = QByteArray::fromStdString(formTableFillContextJsonText(*context));
    AnswerPieces pieces;
    std::vector<double> numbers;
    bareScanNumbers(answer, numbers, &pieces);
    std::string written;
    std::vector<double> ours, bare;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        double one = 0;
        const auto runOurs = [&] {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(formTableFillContextJsonText(*context).size());
            one = timer.nsecsElapsed() / 1e6;
        };
        const auto runBare = [&] {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(bareWriteNumbers(answer, pieces, written));
            bare.push_back(timer.nsecsElapsed() / 1e6);
        };
        oursFirst.run(runOurs, runBare);
        ours.push_back(one);
        state.SetIterationTime(one / 1e3);
    }
    state.counters["bytes"] = double(answer.size());
    state.counters["bare_bytes"] = double(written.size());
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    bench_report::setRatio(state, median(ours), median(bare));
}
BENCHMARK(BM_FillContextAnswerWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

// The grid builder's part: every cell of the grid written, titles merged.
void BM_BuildGridData(benchmark::State &state)
{
    Bench &b = bench();
    const auto context = b.store(false)->loadTableFillContext(b.large.hospital, b.large.table, kYear);
    for (auto _ : state) {
        FormulaCellTable cells(context->layout.totalColumns + 2, context->layout.totalRows + 2);
        for (const StoredCell &c : context->cellValues)
            cells.set(c.column, c.row, c.value);
        auto data = FormTableWorksheetDataBuilder::build(cells, {}, context->layout);
        benchmark::DoNotOptimize(data->valueCount());
    }
}
BENCHMARK(BM_BuildGridData)->Unit(benchmark::kMillisecond);

// The bare first screen on its own (values and titles read beforehand).
void BM_BareGridPaint(benchmark::State &state)
{
    Bench &b = bench();
    std::vector<double> dense;
    std::vector<QString> titles;
    bareDenseRead(b, dense);
    bareTitleRead(b, titles);
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareGridPaint(dense, titles, image));
}
BENCHMARK(BM_BareGridPaint)->Unit(benchmark::kMillisecond);

// --- Paste with the control check mode on --------------------------------------

// A tab-separated block; iteration k shifts every figure so each paste
// changes every cell. About fifty cells are negative and break the
// controls over them.
QString pasteBlock(int k)
{
    QStringList lines;
    for (int r = 0; r < kPasteRows; ++r) {
        QStringList fields;
        for (int c = 0; c < kPasteColumns; ++c) {
            const bool negative = (r * 7 + c * 3) % 211 == 5;
            fields.append(QString::number(negative ? -(1 + k) : 1 + (r * 3 + c * 11) % 700 + k));
        }
        lines.append(fields.join(u'\t'));
    }
    return lines.join(u'\n') + u'\n';
}

// The gaps between ticks of a 1 ms timer on the UI thread.
class StallProbe {
public:
    StallProbe()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start()
    {
        _clock.start();
        _last = 0;
        _longest = 0;
        _timer.start();
    }
    // Forgets what came before (the caller's own synchronous step).
    void restart()
    {
        _last = _clock.nsecsElapsed();
        _longest = 0;
    }
    double stop()
    {
        _timer.stop();
        _longest = std::max(_longest, _clock.nsecsElapsed() - _last);
        return _longest / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

void BM_PasteSaveAndRecheck(benchmark::State &state)
{
    Bench &b = bench();
    OpenScreen open(b, false);
    if (!open.showAndPaint()) {
        state.SkipWithError("the grid was not painted");
        return;
    }
    FormTableFillWorksheetScreen &screen = *open.screen;
    int checks = 0;
    int saves = 0;
    bool recheckStarted = false;
    QElapsedTimer clock;
    qint64 savedAt = 0, recheckAt = 0, checkedAt = 0;
    QObject::connect(&screen, &FormTableFillWorksheetScreen::controlCheckApplied, &screen, [&] {
        ++checks;
        checkedAt = clock.nsecsElapsed();
    });
    QObject::connect(&screen, &FormTableFillWorksheetScreen::persisted, &screen, [&](bool written) {
        if (written) {
            ++saves;
            savedAt = clock.nsecsElapsed();
        }
    });
    QObject::connect(&screen, &FormTableFillWorksheetScreen::controlRecheckStarted, &screen, [&] {
        recheckStarted = true;
        recheckAt = clock.nsecsElapsed();
    });
    screen.toggleControlCheckMode();
    spinUntil([&] { return checks == 1; });
    if (checks != 1) {
        state.SkipWithError("the first check did not finish");
        return;
    }
    StallProbe probe;
    double worstStall = 0, worstStallWithPaste = 0, worstPaste = 0, worstSave = 0, worstRecheck = 0;
    double totalSave = 0, totalRecheck = 0;
    int runs = 0;
    int k = 0;
    for (auto _ : state) {
        ++k;
        const QString text = pasteBlock(k);
        screen.worksheetController()->selectCell(CellCoordinate(kFixedRows, kFixedColumns));
        QCoreApplication::processEvents();
        const int checksBefore = checks;
        const int savesBefore = saves;
        recheckStarted = false;
        probe.start();
        clock.start();
        const auto pasted = screen.grid()->clipboardHandler().pasteText(
            text, std::nullopt, [&](const QString &label, const CellRange &range, const std::function<void()> &m) {
                screen.grid()->actionContext().recordUndo(label, range, m);
            });
        const double pasteMs = clock.nsecsElapsed() / 1e6;
        if (!pasted) {
            state.SkipWithError("nothing was pasted");
            break;
        }
        const double stallBeforePaste = probe.stop();
        probe.start();
        const qint64 pastedAt = clock.nsecsElapsed();
        spinUntil([&] { return saves > savesBefore && checks > checksBefore; });
        const double stall = probe.stop();
        if (saves == savesBefore || checks == checksBefore || !recheckStarted) {
            state.SkipWithError("the paste was not saved and rechecked");
            break;
        }
        const double saveMs = savedAt / 1e6;
        const double recheckMs = (checkedAt - recheckAt) / 1e6;
        state.SetIterationTime((saveMs + recheckMs) / 1e3);
        ++runs;
        totalSave += saveMs;
        totalRecheck += recheckMs;
        worstPaste = std::max(worstPaste, pasteMs);
        worstSave = std::max(worstSave, saveMs);
        worstRecheck = std::max(worstRecheck, recheckMs);
        worstStall = std::max(worstStall, stall);
        worstStallWithPaste = std::max({worstStallWithPaste, stall, stallBeforePaste, pasteMs});
        benchmark::DoNotOptimize(pastedAt);
    }
    state.counters["paste_call_ms"] = worstPaste;
    state.counters["save_ms"] = runs ? totalSave / runs : 0;
    state.counters["recheck_ms"] = runs ? totalRecheck / runs : 0;
    state.counters["worst_save_ms"] = worstSave;
    state.counters["worst_recheck_ms"] = worstRecheck;
    state.counters["max_stall_ms"] = worstStall;
    state.counters["max_stall_with_paste_ms"] = worstStallWithPaste;
    state.counters["violations"] = double(screen.controlViolations().size());
}
BENCHMARK(BM_PasteSaveAndRecheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare write: the same 10,000 cells as one batch of the store.
// The bare write: the same 200 × 50 cells by a sqlite3 loop of the store's
// statement in one transaction.
void BM_BareBatchWrite(benchmark::State &state)
{
    Bench &b = bench();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(b.year->userDataPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    int k = 100;
    for (auto _ : state) {
        ++k;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int r = 0; r < kPasteRows; ++r)
            for (int c = 0; c < kPasteColumns; ++c) {
                sqlite3_bind_int64(stmt, 1, b.large.hospital);
                sqlite3_bind_int64(stmt, 2, kYear);
                sqlite3_bind_int64(stmt, 3, b.large.table);
                sqlite3_bind_int64(stmt, 4, storedColumn(c));
                sqlite3_bind_int64(stmt, 5, storedRow(r));
                sqlite3_bind_double(stmt, 6, double(1 + (r * 3 + c * 11) % 700 + k));
                if (sqlite3_step(stmt) != SQLITE_DONE)
                    state.SkipWithError("bare insert failed");
                sqlite3_reset(stmt);
            }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_BareBatchWrite)->Unit(benchmark::kMillisecond);

// The bare check: the table's 300 controls written out as plain loops over a
// dense array of the values (cell sums rounded to whole numbers, each result
// to hundredths, ">=" compared), in the same order.
void BM_BareEvaluate(benchmark::State &state)
{
    Bench &b = bench();
    std::vector<double> dense;
    bareDenseRead(b, dense);
    constexpr size_t kDenseColumns = kTotalColumns + 2;
    // ГР<m> of data row n is stored at column m + 1, row kFixedRows + n + 1.
    const auto at = [&](int m, int n) { return dense[size_t(kFixedRows + n + 1) * kDenseColumns + size_t(m + 1)]; };
    const auto round0 = [](double v) { return numtext::roundHalfAwayFromZero(v, 0); };
    const auto round2 = [](double v) { return numtext::roundHalfAwayFromZero(v, 2); };
    struct Plain {
        int a, b, from, to;
    };
    std::vector<Plain> checks;
    for (int i = 0; i < 300; ++i) {
        if (i < 100) {
            const int from = 1 + (i % 5) * 200;
            checks.push_back({kFixedColumns + 1 + i % kDataColumns, kFixedColumns + 1 + (i * 7 + 3) % kDataColumns, from,
                              from + 199});
        } else {
            const int r = 1 + (i * 13) % kDataRows;
            const int c = kFixedColumns + 1 + (i * 3) % kDataColumns;
            checks.push_back({c, c + (c < kTotalColumns ? 1 : 0), r, r});
        }
    }
    int failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (const Plain &p : checks)
            for (int n = p.from; n <= p.to; ++n)
                if (!(round2(round0(at(p.a, n)) + round0(at(p.b, n))) >= round0(at(p.b, n))))
                    ++failed;
        benchmark::DoNotOptimize(failed);
    }
    state.counters["controls"] = double(checks.size());
    state.counters["violations"] = double(failed);
}
BENCHMARK(BM_BareEvaluate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
