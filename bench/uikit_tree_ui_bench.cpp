// The administration tree at its real size: 5,000 nodes four levels deep.
// Filtering with highlight runs on every keystroke of the search field, and
// ticking the root of a cascade tree rebuilds every row.
#include "shared/presentation/tree/orvanta_tree_view.h"

#include "bench_report.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Builds 5 regions of 10 districts of 10 sub-districts of 9 organisations: 5 + 50 + 500 + 4,500 =
// 5,055 nodes. Each node is filled before it is appended to its parent, because append stores a
// copy and later changes to the local would not reach the tree.
QList<OrvantaTreeNodeData> administrationTree()
{
    static const QStringList kinds{QStringLiteral("Поликлиника"), QStringLiteral("Больница"), QStringLiteral("ФАП"),
                                   QStringLiteral("Амбулатория"), QStringLiteral("Диспансер")};
    QList<OrvantaTreeNodeData> roots;
    int serial = 0;
    for (int r = 0; r < 5; ++r) {
        OrvantaTreeNodeData region;
        // The prefixes r, d, s and a keep keys of different levels apart. The cascade benchmark
        // depends on them: it looks up "r0" by name.
        region.key = QStringLiteral("r%1").arg(r);
        region.title = QStringLiteral("Район %1").arg(r + 1);
        for (int d = 0; d < 10; ++d) {
            OrvantaTreeNodeData district;
            district.key = QStringLiteral("d%1_%2").arg(r).arg(d);
            district.title = QStringLiteral("Округ %1.%2").arg(r + 1).arg(d + 1);
            for (int s = 0; s < 10; ++s) {
                OrvantaTreeNodeData sub;
                sub.key = QStringLiteral("s%1_%2_%3").arg(r).arg(d).arg(s);
                sub.title = QStringLiteral("Участок %1").arg(s + 1);
                for (int o = 0; o < 9; ++o) {
                    OrvantaTreeNodeData org;
                    // The serial runs through the whole tree and never restarts, so leaf keys are
                    // a1 to a4500. The title shows the same number, so "№12" occurs in 111 titles:
                    // 12, 120 to 129 and 1200 to 1299.
                    org.key = QStringLiteral("a%1").arg(++serial);
                    org.title = QStringLiteral("%1 №%2 посёлка Заречный-%3").arg(kinds[o % kinds.size()]).arg(serial).arg(s);
                    sub.children.append(org);
                }
                district.children.append(sub);
            }
            region.children.append(district);
        }
        roots.append(region);
    }
    return roots;
}

struct Fixture {
    OrvantaTreeView view;
    OrvantaTreeViewConfig config;
    // One flag turns on checkboxes, cascading and emphasis together, so the filter benchmark runs
    // without any of them.
    Fixture(bool checks)
    {
        config.nodes = administrationTree();
        config.showSearch = true;
        config.showCheckboxes = checks;
        config.cascadeCheckboxes = checks;
        config.emphasizeChecked = checks;
        // Empty callbacks keep handler work out of the timings.
        config.onSelected = [](const OrvantaTreeNodeData &) {};
        config.onCheckChanged = [](const OrvantaTreeNodeData &, bool) {};
        view.resize(420, 900);
        view.setConfig(config);
        view.show();
        // Delivers the pending show and paint events here, so the first drawing falls outside the
        // timed loops.
        QApplication::processEvents();
    }
};

void BM_FilterWithHighlightPerKeystroke(benchmark::State &state)
{
    Fixture f(false);
    const QStringList typed{QStringLiteral("п"), QStringLiteral("по"), QStringLiteral("пол"), QStringLiteral("поли"),
                            QStringLiteral("полик"), QStringLiteral("за"), QStringLiteral("№12"), QStringLiteral("ФАП")};
    int i = 0;
    for (auto _ : state) {
        // Five texts grow by a letter each, then three unrelated ones follow; the ninth iteration
        // starts again at "п".
        f.view.setSearchText(typed[i++ % typed.size()]);
        QApplication::processEvents(); // the rows are drawn too
        benchmark::DoNotOptimize(f.view.rows().size());
    }
    // The count belongs to the last text set, so it changes with the number of iterations.
    state.counters["rows"] = double(f.view.rows().size());
}
BENCHMARK(BM_FilterWithHighlightPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_CascadeTickOfTheRoot(benchmark::State &state)
{
    Fixture f(true);
    // Expand everything, so that every row is built and drawn.
    OrvantaTreeViewConfig cfg = f.config;
    f.view.setSearchText(QString());
    // Clicks go from the top down, a region and then its ten districts, 5 + 50 = 55 in all, before
    // timing starts.
    for (const OrvantaTreeNodeData &r : cfg.nodes) {
        f.view.clickRow(r.key, OrvantaTreeView::Region::expander);
        for (const OrvantaTreeNodeData &d : r.children)
            f.view.clickRow(d.key, OrvantaTreeView::Region::expander);
    }
    bool tick = true;
    for (auto _ : state) {
        // What an owner does with the reported value: all check leaves under
        // the root in or out of its set, then the view rebuilt.
        QSet<QString> checked = cfg.checkedKeys;
        // Only the first region is ticked; it holds 10 × 10 × 9 = 900 organisations.
        for (const QString &key : f.view.checkLeafKeysUnder(QStringLiteral("r0"))) {
            if (tick)
                checked.insert(key);
            else
                checked.remove(key);
        }
        // Ticks reach the view through the config here, so the set must be stored before setConfig
        // is called.
        cfg.checkedKeys = checked;
        f.view.setConfig(cfg);
        QApplication::processEvents();
        // Without the flip, each iteration after the first would hand over an unchanged set.
        tick = !tick;
        benchmark::DoNotOptimize(f.view.rows().size());
    }
    state.counters["rows"] = double(f.view.rows().size());
}
BENCHMARK(BM_CascadeTickOfTheRoot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must run before QApplication is constructed, since the platform plugin is chosen there. A
    // value already set by the user is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
