// The administration screen on a tree of 5,000 nodes (5 regions, 50
// districts, 500 areas, 4,450 organisations): the panel's conversion of the
// store's records plus the first paint, and a search keystroke, each beside
// the bare tree view given the same nodes ready-made.
#include "features/administration/presentation/administration_tree_panel.h"
#include "features/administration/presentation/administration_view_model.h"
#include "shared/presentation/tree/orvanta_tree_view.h"

#include "bench_report.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

// Builds 5 regions of 10 districts of 10 areas of 9 organisations: 5 + 50 + 500 + 4500 = 5055
// nodes, the same on every call.
QList<AdministrationTreeNode> records()
{
    static const QStringList kinds{QStringLiteral("Поликлиника"), QStringLiteral("Больница"), QStringLiteral("ФАП"),
                                   QStringLiteral("Амбулатория"), QStringLiteral("Диспансер")};
    QList<AdministrationTreeNode> roots;
    qint64 id = 0;
    // Ids count up from 1 in creation order. A parent has to be made before its children, because
    // they store its id.
    const auto node = [&id](const QString &title, std::optional<qint64> parent, qint64 sort) {
        AdministrationTreeNode n;
        n.record = {++id, title, parent, 15, false, sort, QString()};
        return n;
    };
    for (int r = 0; r < 5; ++r) {
        AdministrationTreeNode region = node(QStringLiteral("Район %1").arg(r + 1), std::nullopt, r);
        for (int d = 0; d < 10; ++d) {
            AdministrationTreeNode district =
                node(QStringLiteral("Округ %1.%2").arg(r + 1).arg(d + 1), region.record.id, d);
            for (int s = 0; s < 10; ++s) {
                AdministrationTreeNode area = node(QStringLiteral("Участок %1").arg(s + 1), district.record.id, s);
                // id + 1 is read before node() increments the counter, so the number in the title
                // equals the organisation's own id: the first one, after a region, a district and
                // an area, is №4.
                for (int o = 0; o < 9; ++o)
                    area.children.append(node(
                        QStringLiteral("%1 №%2 посёлка Заречный-%3").arg(kinds[o % kinds.size()]).arg(id + 1).arg(s),
                        area.record.id, o));
                // append copies the area, so its children must already be in it; districts and
                // regions are filled before being appended for the same reason.
                district.children.append(area);
            }
            region.children.append(district);
        }
        roots.append(region);
    }
    return roots;
}

void BM_BareTreeFirstPaint(benchmark::State &state)
{
    // The conversion is done ahead of the loop, so only the view's work is timed.
    const QList<OrvantaTreeNodeData> nodes = AdministrationTreePanel::administrationNodesToOrvanta(records());
    for (auto _ : state) {
        OrvantaTreeView view;
        view.resize(520, 900);
        OrvantaTreeViewConfig config;
        config.nodes = nodes;
        config.showSearch = true;
        view.setConfig(config);
        // grab() renders the widget into a pixmap, which forces layout and painting without
        // showing a window.
        benchmark::DoNotOptimize(view.grab());
    }
}

void BM_AdministrationPanelFirstPaint(benchmark::State &state)
{
    const QList<AdministrationTreeNode> tree = records();
    for (auto _ : state) {
        AdministrationTreePanel panel(nullptr);
        panel.resize(520, 900);
        // The panel gets raw records, so turning them into view nodes falls inside the timed part,
        // unlike in the bare benchmark.
        panel.setTree(tree, std::nullopt);
        benchmark::DoNotOptimize(panel.grab());
    }
}

void BM_AdministrationPanelSearchKeystroke(benchmark::State &state)
{
    AdministrationTreePanel panel(nullptr);
    panel.resize(520, 900);
    panel.setTree(records(), std::nullopt);
    // Neighbouring queries differ by one letter, also when the list wraps from "За" to "З", so the
    // search text changes on each iteration. They are beginnings of "Заречный", which is in the
    // organisation titles.
    const QStringList queries{QStringLiteral("З"),    QStringLiteral("За"),  QStringLiteral("Зар"),
                              QStringLiteral("Заре"), QStringLiteral("Зар"), QStringLiteral("За")};
    int i = 0;
    size_t shown = 0;
    for (auto _ : state) {
        panel.treeView()->setSearchText(queries[i++ % queries.size()]);
        shown = panel.treeView()->rows().size();
        benchmark::DoNotOptimize(shown);
    }
    // This is the row count after the last query run, so it depends on where in the list the
    // iterations stopped.
    state.counters["rowsShown"] = double(shown);
}

} // namespace

BENCHMARK(BM_BareTreeFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdministrationPanelFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdministrationPanelSearchKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin when constructed, so the variable must be set before
    // that. A value already given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
