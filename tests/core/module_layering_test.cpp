// The layers as the build declares them: every library's role and links come
// from the module table the configuration writes (orvanta_library,
// orvanta_feature), and the sources are checked against it. A link the role
// forbids, a core library that reaches the HTTP client or the server's spine,
// a Qt-Core-only library that includes a widget header, or an include of a
// library the includer does not link all fail here. Between features the
// declared dependencies (orvanta_feature's DEPENDS) are checked: each use of
// another feature is declared, each declaration used, and the declarations
// form no cycle. Widget files of a feature's screens reach no store and no
// executor: those belong to its view models.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Module {
    QString role;
    bool ui = false;
    QStringList links;
    QStringList sources; // relative to the source root
};

struct Feature {
    QString folder; // relative to the source root
    QStringList depends;
};

struct ModuleTable {
    QMap<QString, Module> modules;
    QStringList guiHeaderFolders;
    QMap<QString, Feature> features;
};

// What a library of each role may link (cmake/OrvantaModules.cmake says why).
const QMap<QString, QSet<QString>> &allowedLinks()
{
    static const QMap<QString, QSet<QString>> table = {
        {QStringLiteral("foundation"), {QStringLiteral("foundation")}},
        {QStringLiteral("foundation_ui"), {QStringLiteral("foundation"), QStringLiteral("foundation_ui")}},
        {QStringLiteral("transport"), {QStringLiteral("foundation")}},
        {QStringLiteral("spine"), {QStringLiteral("foundation"), QStringLiteral("core")}},
        {QStringLiteral("core"), {QStringLiteral("foundation"), QStringLiteral("core")}},
        {QStringLiteral("remote"),
         {QStringLiteral("foundation"), QStringLiteral("transport"), QStringLiteral("core"), QStringLiteral("remote")}},
        {QStringLiteral("server"),
         {QStringLiteral("foundation"), QStringLiteral("transport"), QStringLiteral("core"), QStringLiteral("spine")}},
        {QStringLiteral("ui"),
         {QStringLiteral("foundation"), QStringLiteral("foundation_ui"), QStringLiteral("transport"),
          QStringLiteral("core"), QStringLiteral("remote"), QStringLiteral("ui")}},
        {QStringLiteral("server_root"),
         {QStringLiteral("foundation"), QStringLiteral("transport"), QStringLiteral("spine"), QStringLiteral("core"),
          QStringLiteral("server")}},
        {QStringLiteral("desktop_root"),
         {QStringLiteral("foundation"), QStringLiteral("foundation_ui"), QStringLiteral("transport"),
          QStringLiteral("core"), QStringLiteral("remote"), QStringLiteral("ui"), QStringLiteral("desktop_root")}},
        {QStringLiteral("entry"),
         {QStringLiteral("foundation"), QStringLiteral("foundation_ui"), QStringLiteral("transport"),
          QStringLiteral("spine"), QStringLiteral("core"), QStringLiteral("remote"), QStringLiteral("server"),
          QStringLiteral("ui"), QStringLiteral("server_root"), QStringLiteral("desktop_root")}},
    };
    return table;
}

const QStringList &widgetTargets()
{
    static const QStringList targets = {QStringLiteral("Qt6::Gui"), QStringLiteral("Qt6::Widgets"),
                                        QStringLiteral("Qt::Gui"), QStringLiteral("Qt::Widgets"),
                                        QStringLiteral("Qt6::OpenGL"), QStringLiteral("Qt6::PrintSupport")};
    return targets;
}

ModuleTable readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    ModuleTable table;
    for (const QJsonValue &folder : root.value(QStringLiteral("guiHeaderFolders")).toArray())
        table.guiHeaderFolders << folder.toString();
    for (const QJsonValue &value : root.value(QStringLiteral("modules")).toArray()) {
        const QJsonObject o = value.toObject();
        Module m;
        m.role = o.value(QStringLiteral("role")).toString();
        m.ui = o.value(QStringLiteral("ui")).toBool();
        for (const QJsonValue &l : o.value(QStringLiteral("links")).toArray())
            m.links << l.toString();
        for (const QJsonValue &s : o.value(QStringLiteral("sources")).toArray())
            m.sources << s.toString();
        table.modules.insert(o.value(QStringLiteral("name")).toString(), m);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("features")).toArray()) {
        const QJsonObject o = value.toObject();
        Feature f;
        f.folder = o.value(QStringLiteral("folder")).toString();
        for (const QJsonValue &d : o.value(QStringLiteral("depends")).toArray())
            f.depends << d.toString();
        table.features.insert(o.value(QStringLiteral("name")).toString(), f);
    }
    return table;
}

// Every library of ours a module reaches through its links, itself included.
QSet<QString> reach(const ModuleTable &table, const QString &name)
{
    QSet<QString> seen{name};
    QStringList todo{name};
    while (!todo.isEmpty()) {
        const QString next = todo.takeLast();
        for (const QString &link : table.modules.value(next).links)
            if (table.modules.contains(link) && !seen.contains(link)) {
                seen.insert(link);
                todo << link;
            }
    }
    return seen;
}

QStringList linkFaults(const ModuleTable &table)
{
    QStringList faults;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        const Module &m = it.value();
        if (!allowedLinks().contains(m.role)) {
            faults << it.key() + QStringLiteral(": unknown role ") + m.role;
            continue;
        }
        for (const QString &link : m.links) {
            if (!m.ui && widgetTargets().contains(link))
                faults << it.key() + QStringLiteral(" is Qt-Core-only and links ") + link;
            if (!table.modules.contains(link))
                continue;
            const Module &target = table.modules.value(link);
            if (!allowedLinks().value(m.role).contains(target.role))
                faults << QStringLiteral("%1 (%2) links %3 (%4)").arg(it.key(), m.role, link, target.role);
            if (!m.ui && target.ui)
                faults << it.key() + QStringLiteral(" is Qt-Core-only and links the UI library ") + link;
        }
    }
    return faults;
}

// The headline of the layering: a feature's core library (records, domain,
// the local store) reaches neither the HTTP client nor the server's spine.
QStringList reachFaults(const ModuleTable &table)
{
    QStringList faults;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        if (it.value().role != QLatin1String("core") && it.value().role != QLatin1String("foundation"))
            continue;
        for (const QString &reached : reach(table, it.key())) {
            const QString role = table.modules.value(reached).role;
            if (role == QLatin1String("transport") || role == QLatin1String("spine"))
                faults << QStringLiteral("%1 reaches %2 (%3)").arg(it.key(), reached, role);
        }
    }
    return faults;
}

struct Include {
    QString path;
    bool angled = false;
};

QList<Include> includesOf(const QString &file)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"),
                                            QRegularExpression::MultilineOption);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    QList<Include> found;
    for (auto m = include.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        found.append({match.captured(2), match.captured(1) == QLatin1String("<")});
    }
    return found;
}

bool isWidgetHeader(const ModuleTable &table, const QString &included)
{
    static const QRegularExpression qtModule(QStringLiteral("^Qt(Gui|Widgets|OpenGL|PrintSupport)/"));
    if (qtModule.match(included).hasMatch())
        return true;
    if (included.contains(QLatin1Char('/')))
        return false;
    for (const QString &folder : table.guiHeaderFolders)
        if (QFile::exists(folder + QLatin1Char('/') + included))
            return true;
    return false;
}

QStringList widgetIncludeFaults(const ModuleTable &table, const QString &sourceRoot)
{
    QStringList faults;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        if (it.value().ui)
            continue;
        for (const QString &source : it.value().sources)
            for (const Include &inc : includesOf(sourceRoot + QLatin1Char('/') + source))
                if (inc.angled && isWidgetHeader(table, inc.path))
                    faults << QStringLiteral("%1 (%2, Qt-Core-only): <%3>").arg(source, it.key(), inc.path);
    }
    return faults;
}

// An include of a header that belongs to a library the includer neither is
// nor reaches: it compiles (every module sees app/), but the layers the
// links declare are not the ones the code has.
QStringList includeFaults(const ModuleTable &table, const QString &sourceRoot, const QString &includeRoot)
{
    QMap<QString, QString> owner;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it)
        for (const QString &source : it.value().sources)
            owner.insert(source, it.key());
    QStringList faults;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        const QSet<QString> reached = reach(table, it.key());
        for (const QString &source : it.value().sources)
            for (const Include &inc : includesOf(sourceRoot + QLatin1Char('/') + source)) {
                if (inc.angled)
                    continue;
                const QString header = includeRoot + QLatin1Char('/') + inc.path;
                const QString lib = owner.value(header);
                if (!lib.isEmpty() && !reached.contains(lib))
                    faults << QStringLiteral("%1 (%2) includes %3 of %4").arg(source, it.key(), inc.path, lib);
            }
    }
    return faults;
}

// The feature whose folder holds the file; empty outside every feature.
QString featureOfFile(const ModuleTable &table, const QString &path)
{
    for (auto it = table.features.cbegin(); it != table.features.cend(); ++it)
        if (path.startsWith(it.value().folder + QLatin1Char('/')))
            return it.key();
    return {};
}

QString featureOfModule(const ModuleTable &table, const QString &name)
{
    const QStringList sources = table.modules.value(name).sources;
    return sources.isEmpty() ? QString() : featureOfFile(table, sources.first());
}

// For each feature, the other features its files include or its libraries
// link, each with the first place that shows it.
QMap<QString, QMap<QString, QString>> featureUses(const ModuleTable &table, const QString &sourceRoot,
                                                  const QString &includeRoot)
{
    QMap<QString, QMap<QString, QString>> uses;
    const auto note = [&](const QString &from, const QString &to, const QString &where) {
        if (!from.isEmpty() && !to.isEmpty() && from != to && !uses[from].contains(to))
            uses[from].insert(to, where);
    };
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        const QString from = featureOfModule(table, it.key());
        for (const QString &link : it.value().links)
            note(from, featureOfModule(table, link), it.key() + QStringLiteral(" links ") + link);
        for (const QString &source : it.value().sources)
            for (const Include &inc : includesOf(sourceRoot + QLatin1Char('/') + source))
                if (!inc.angled)
                    note(featureOfFile(table, source), featureOfFile(table, includeRoot + QLatin1Char('/') + inc.path),
                         source + QStringLiteral(" includes ") + inc.path);
    }
    return uses;
}

// Direct declarations only: a feature that uses another through a third
// still names it, so that its CMakeLists.txt lists every feature its code
// names and a change to the third cannot silently cut the link.
QStringList featureDependencyFaults(const ModuleTable &table, const QString &sourceRoot, const QString &includeRoot)
{
    const auto uses = featureUses(table, sourceRoot, includeRoot);
    QStringList faults;
    for (auto it = table.features.cbegin(); it != table.features.cend(); ++it) {
        const QMap<QString, QString> used = uses.value(it.key());
        for (auto use = used.cbegin(); use != used.cend(); ++use)
            if (!it.value().depends.contains(use.key()))
                faults << QStringLiteral("%1 uses %2 without declaring it: %3").arg(it.key(), use.key(), use.value());
        for (const QString &dependency : it.value().depends) {
            if (!table.features.contains(dependency))
                faults << QStringLiteral("%1 declares %2, which is no feature").arg(it.key(), dependency);
            else if (!used.contains(dependency))
                faults << QStringLiteral("%1 declares %2, which it does not use").arg(it.key(), dependency);
        }
    }
    return faults;
}

using FeatureGraph = QMap<QString, QSet<QString>>;

FeatureGraph declaredFeatureGraph(const ModuleTable &table)
{
    FeatureGraph graph;
    for (auto it = table.features.cbegin(); it != table.features.cend(); ++it) {
        QSet<QString> &next = graph[it.key()];
        for (const QString &dependency : it.value().depends)
            if (table.features.contains(dependency))
                next.insert(dependency);
    }
    return graph;
}

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// The shortest way from one feature to another along the graph, both ends
// included; empty when there is none.
QStringList pathBetween(const FeatureGraph &graph, const QString &from, const QString &to)
{
    if (from == to)
        return {from};
    QMap<QString, QString> cameFrom;
    QStringList todo{from};
    while (!todo.isEmpty()) {
        const QString next = todo.takeFirst();
        for (const QString &target : sorted(graph.value(next))) {
            if (cameFrom.contains(target) || target == from)
                continue;
            cameFrom.insert(target, next);
            if (target == to) {
                QStringList path{to};
                while (path.first() != from)
                    path.prepend(cameFrom.value(path.first()));
                return path;
            }
            todo << target;
        }
    }
    return {};
}

// One cycle named for each group of features that reach one another,
// starting at the group's first feature by name.
QStringList featureCycleFaults(const FeatureGraph &graph)
{
    QStringList faults;
    QSet<QString> reported;
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        if (reported.contains(it.key()))
            continue;
        QStringList cycle;
        for (const QString &next : sorted(it.value())) {
            QStringList back = pathBetween(graph, next, it.key());
            if (!back.isEmpty() && (cycle.isEmpty() || back.size() + 1 < cycle.size())) {
                back.prepend(it.key());
                cycle = back;
            }
        }
        if (cycle.isEmpty())
            continue;
        // Every feature that reaches this one and is reached by it is in the
        // same group: one message for the group, naming the rest of it.
        QStringList group;
        for (auto other = graph.cbegin(); other != graph.cend(); ++other)
            if (!pathBetween(graph, it.key(), other.key()).isEmpty()
                && !pathBetween(graph, other.key(), it.key()).isEmpty()) {
                reported.insert(other.key());
                if (!cycle.contains(other.key()))
                    group << other.key();
            }
        QString fault = QStringLiteral("feature cycle: ") + cycle.join(QStringLiteral(" -> "));
        if (!group.isEmpty())
            fault += QStringLiteral(" (also caught in it: %1)").arg(group.join(QStringLiteral(", ")));
        faults << fault;
    }
    return faults;
}

// Known edges ("a -> b") taken out of the graph before the cycle check.
FeatureGraph withoutEdges(FeatureGraph graph, const QStringList &edges)
{
    for (const QString &edge : edges) {
        const QStringList ends = edge.split(QStringLiteral(" -> "));
        if (ends.size() == 2)
            graph[ends.at(0)].remove(ends.at(1));
    }
    return graph;
}

// Known edges that no longer close a cycle (or are no longer declared):
// the list of exceptions only shrinks.
QStringList staleCycleEdges(const FeatureGraph &graph, const QStringList &edges)
{
    QStringList stale;
    for (const QString &edge : edges) {
        const QStringList ends = edge.split(QStringLiteral(" -> "));
        if (ends.size() != 2 || !graph.value(ends.at(0)).contains(ends.at(1))
            || pathBetween(graph, ends.at(1), ends.at(0)).isEmpty())
            stale << edge;
    }
    return stale;
}

// Text without comments and string literals, so that a word in either
// counts for nothing.
QString codeOnly(const QString &text)
{
    static const QRegularExpression noise(
        QStringLiteral(R"(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')"),
        QRegularExpression::DotMatchesEverythingOption);
    QString code = text;
    return code.replace(noise, QStringLiteral(" "));
}

// A widget file: a source of a feature's screens that is neither a view
// model nor a wiring file (the screen routes and the screen services, which
// hand a screen what it needs). It reaches the stores through its view
// model: it includes no store interface and holds no executor.
QStringList widgetStoreFaults(const ModuleTable &table, const QString &sourceRoot)
{
    static const QRegularExpression notWidget(QStringLiteral("(_view_model(_[a-z0-9_]+)?|_screen_routes|_services)\\.(h|cpp)$"));
    static const QRegularExpression store(QStringLiteral("(^|/)[a-z0-9_]+_repository\\.h$"));
    static const QRegularExpression executor(QStringLiteral("[Ee]xecutor"));
    QStringList faults;
    for (auto it = table.modules.cbegin(); it != table.modules.cend(); ++it) {
        if (it.value().role != QLatin1String("ui"))
            continue;
        for (const QString &source : it.value().sources) {
            if (!source.contains(QLatin1String("/presentation/")) || notWidget.match(source).hasMatch())
                continue;
            const QString path = sourceRoot + QLatin1Char('/') + source;
            for (const Include &inc : includesOf(path))
                if (!inc.angled && store.match(inc.path).hasMatch())
                    faults << QStringLiteral("%1 includes %2").arg(source, inc.path);
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && executor.match(codeOnly(QString::fromUtf8(f.readAll()))).hasMatch())
                faults << source + QStringLiteral(" names an executor");
        }
    }
    return faults;
}

const ModuleTable &declared()
{
    static const ModuleTable table = readTable(QStringLiteral(ORVANTA_BINARY_DIR "/generated/layering/modules.json"));
    return table;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The faults a list of known ones does not name, then each known one that
// no longer occurs: the list only shrinks.
QStringList unknownAndStale(const QStringList &faults, const QStringList &known,
                            const std::function<QString(const QString &)> &keyOf)
{
    QStringList left;
    QSet<QString> seen;
    for (const QString &fault : faults) {
        seen.insert(keyOf(fault));
        if (!known.contains(keyOf(fault)))
            left << fault;
    }
    for (const QString &k : known)
        if (!seen.contains(k))
            left << k + QStringLiteral(" is listed as known but no longer occurs: take it off the list");
    return left;
}

// Edges that run back against the direction the features are meant to have,
// which the cycle check would ignore. Keep it empty: a feature that needs a
// higher one leaves an extension point or a hook that the higher one fills.
const QStringList kKnownCycleEdges = {};

// Widget files that still reach a store or an executor themselves. Keep it
// empty: a screen gets a view model that does it.
const QStringList kKnownWidgetFiles = {};

QString fileOfWidgetFault(const QString &fault)
{
    return fault.section(QLatin1Char(' '), 0, 0);
}

} // namespace

TEST(ModuleLayeringTest, TheConfigurationWroteTheModuleTable)
{
    const ModuleTable &table = declared();
    ASSERT_GT(table.modules.size(), 40);
    EXPECT_FALSE(table.guiHeaderFolders.isEmpty());
    for (const char *name : {"orv_core", "orv_api", "orv_server", "orv_report_forms", "orv_report_forms_remote",
                             "orv_report_forms_server", "orv_report_forms_ui", "orv_server_root", "orv_client"})
        EXPECT_TRUE(table.modules.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(table.modules.value(QStringLiteral("orv_report_forms")).role, QStringLiteral("core"));
    EXPECT_EQ(table.modules.value(QStringLiteral("orv_api")).role, QStringLiteral("transport"));
    EXPECT_EQ(table.modules.value(QStringLiteral("orv_server")).role, QStringLiteral("spine"));
    ASSERT_GT(table.features.size(), 15);
    EXPECT_EQ(table.features.value(QStringLiteral("report_forms")).folder, QStringLiteral("app/features/report_forms"));
    EXPECT_EQ(table.features.value(QStringLiteral("session")).depends, QStringList{QStringLiteral("users")});
}

TEST(ModuleLayeringTest, DeclaredLinksFollowTheRoles)
{
    const QStringList faults = linkFaults(declared());
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST(ModuleLayeringTest, NoCoreLibraryReachesTheHttpClientOrTheServerSpine)
{
    const QStringList faults = reachFaults(declared());
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST(ModuleLayeringTest, QtCoreOnlyLibrariesIncludeNoWidgetHeaders)
{
    const QStringList faults = widgetIncludeFaults(declared(), QStringLiteral(ORVANTA_SOURCE_DIR));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST(ModuleLayeringTest, IncludesStayWithinTheDeclaredLinks)
{
    const QStringList faults =
        includeFaults(declared(), QStringLiteral(ORVANTA_SOURCE_DIR), QStringLiteral("app"));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST(ModuleLayeringTest, FeaturesUseOnlyTheFeaturesTheyDeclare)
{
    const QStringList faults =
        featureDependencyFaults(declared(), QStringLiteral(ORVANTA_SOURCE_DIR), QStringLiteral("app"));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST(ModuleLayeringTest, DeclaredFeatureDependenciesFormNoCycle)
{
    const FeatureGraph graph = declaredFeatureGraph(declared());
    const QStringList cycles = featureCycleFaults(withoutEdges(graph, kKnownCycleEdges));
    EXPECT_TRUE(cycles.isEmpty()) << joined(cycles).toStdString();
    const QStringList stale = staleCycleEdges(graph, kKnownCycleEdges);
    EXPECT_TRUE(stale.isEmpty()) << "known cycle edges that no longer close a cycle (take them off the list):\n"
                                 << joined(stale).toStdString();
}

TEST(ModuleLayeringTest, WidgetFilesReachNoStoreAndNoExecutor)
{
    const QStringList faults = unknownAndStale(widgetStoreFaults(declared(), QStringLiteral(ORVANTA_SOURCE_DIR)),
                                               kKnownWidgetFiles, fileOfWidgetFault);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// The checks on a table made to be wrong in each way they look for.
TEST(ModuleLayeringTest, EachCheckFindsItsFault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("gui/QWidget"), "");
    write(QStringLiteral("app/a/store.cpp"), "#include <QWidget>\n#include \"b/page.h\"\n#include <QString>\n");
    write(QStringLiteral("app/b/page.h"), "");
    write(QStringLiteral("app/c/client.h"), "");

    ModuleTable table;
    table.guiHeaderFolders << dir.filePath(QStringLiteral("gui"));
    table.modules.insert(QStringLiteral("base"), {QStringLiteral("foundation"), false, {}, {}});
    table.modules.insert(QStringLiteral("http"), {QStringLiteral("transport"), false, {QStringLiteral("base")},
                                                  {QStringLiteral("app/c/client.h")}});
    table.modules.insert(QStringLiteral("local"),
                         {QStringLiteral("core"), false, {QStringLiteral("base"), QStringLiteral("http")},
                          {QStringLiteral("app/a/store.cpp")}});
    table.modules.insert(QStringLiteral("local2"),
                         {QStringLiteral("core"), false, {QStringLiteral("local"), QStringLiteral("Qt6::Widgets")}, {}});
    table.modules.insert(QStringLiteral("screens"),
                         {QStringLiteral("ui"), true, {QStringLiteral("base")}, {QStringLiteral("app/b/page.h")}});

    const QStringList links = linkFaults(table);
    EXPECT_TRUE(links.contains(QStringLiteral("local (core) links http (transport)"))) << joined(links).toStdString();
    EXPECT_TRUE(links.contains(QStringLiteral("local2 is Qt-Core-only and links Qt6::Widgets")))
        << joined(links).toStdString();
    EXPECT_EQ(links.size(), 2) << joined(links).toStdString();

    const QStringList reached = reachFaults(table);
    EXPECT_TRUE(reached.contains(QStringLiteral("local reaches http (transport)")));
    EXPECT_TRUE(reached.contains(QStringLiteral("local2 reaches http (transport)")));

    EXPECT_EQ(widgetIncludeFaults(table, dir.path()),
              QStringList{QStringLiteral("app/a/store.cpp (local, Qt-Core-only): <QWidget>")});
    EXPECT_EQ(includeFaults(table, dir.path(), QStringLiteral("app")),
              QStringList{QStringLiteral("app/a/store.cpp (local) includes b/page.h of screens")});
}

// Three features: alpha's screens use beta's store and name gamma, which
// alpha reaches only through beta; gamma declares alpha (a cycle) and a
// feature that does not exist.
TEST(ModuleLayeringTest, EachFeatureCheckFindsItsFault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray usesStore = "#include \"features/beta/data/beta_repository.h\"\n"
                                 "#include \"features/gamma/data/gamma.h\"\n"
                                 "std::shared_ptr<SerialExecutor> _executor;\n";
    const QString ui = QStringLiteral("app/features/alpha/presentation/");
    write(ui + QStringLiteral("alpha_screen.cpp"), usesStore);
    write(ui + QStringLiteral("alpha_view_model.cpp"), usesStore);
    write(ui + QStringLiteral("alpha_screen_routes.cpp"), usesStore);
    write(ui + QStringLiteral("alpha_screen_services.h"), usesStore);
    write(ui + QStringLiteral("alpha_dialog.cpp"),
          "// The view model runs this on its executor.\nconst char *text = \"executor\";\n/* SerialExecutor */\n");
    write(QStringLiteral("app/features/beta/data/beta_repository.h"), "#include \"features/gamma/data/gamma.h\"\n");
    write(QStringLiteral("app/features/beta/data/beta_wire.cpp"),
          "#include \"features/beta/data/beta_repository.h\"\nSerialExecutor *executor = nullptr;\n");
    write(QStringLiteral("app/features/gamma/data/gamma.h"), "");

    ModuleTable table;
    const auto feature = [](const char *name, QStringList depends) {
        return Feature{QStringLiteral("app/features/") + QLatin1String(name), std::move(depends)};
    };
    table.features.insert(QStringLiteral("alpha"), feature("alpha", {QStringLiteral("beta")}));
    table.features.insert(QStringLiteral("beta"), feature("beta", {QStringLiteral("gamma")}));
    table.features.insert(QStringLiteral("gamma"),
                          feature("gamma", {QStringLiteral("alpha"), QStringLiteral("delta")}));
    table.modules.insert(QStringLiteral("alpha_ui"),
                         {QStringLiteral("ui"), true, {QStringLiteral("beta")},
                          {ui + QStringLiteral("alpha_screen.cpp"), ui + QStringLiteral("alpha_view_model.cpp"),
                           ui + QStringLiteral("alpha_screen_routes.cpp"), ui + QStringLiteral("alpha_screen_services.h"),
                           ui + QStringLiteral("alpha_dialog.cpp")}});
    table.modules.insert(QStringLiteral("beta"),
                         {QStringLiteral("core"), false, {QStringLiteral("gamma")},
                          {QStringLiteral("app/features/beta/data/beta_repository.h"),
                           QStringLiteral("app/features/beta/data/beta_wire.cpp")}});
    table.modules.insert(QStringLiteral("gamma"),
                         {QStringLiteral("core"), false, {}, {QStringLiteral("app/features/gamma/data/gamma.h")}});
    ASSERT_TRUE(includeFaults(table, dir.path(), QStringLiteral("app")).isEmpty()) << "the links allow every include";

    EXPECT_EQ(featureDependencyFaults(table, dir.path(), QStringLiteral("app")),
              (QStringList{QStringLiteral("alpha uses gamma without declaring it: "
                                          "app/features/alpha/presentation/alpha_screen.cpp includes "
                                          "features/gamma/data/gamma.h"),
                           QStringLiteral("gamma declares alpha, which it does not use"),
                           QStringLiteral("gamma declares delta, which is no feature")}));

    const FeatureGraph graph = declaredFeatureGraph(table);
    EXPECT_EQ(featureCycleFaults(graph),
              QStringList{QStringLiteral("feature cycle: alpha -> beta -> gamma -> alpha")});
    struct Case {
        QStringList known;
        QStringList cycles;
        QStringList stale;
    };
    const Case cases[] = {
        // The edge that closes the cycle, known: no cycle left, nothing stale.
        {{QStringLiteral("gamma -> alpha")}, {}, {}},
        // An edge that is not declared hides nothing and is stale.
        {{QStringLiteral("alpha -> gamma")},
         {QStringLiteral("feature cycle: alpha -> beta -> gamma -> alpha")},
         {QStringLiteral("alpha -> gamma")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(featureCycleFaults(withoutEdges(graph, c.known)), c.cycles) << joined(c.known).toStdString();
        EXPECT_EQ(staleCycleEdges(graph, c.known), c.stale) << joined(c.known).toStdString();
    }
    FeatureGraph broken = graph;
    broken[QStringLiteral("gamma")].clear();
    EXPECT_EQ(staleCycleEdges(broken, {QStringLiteral("beta -> gamma")}), QStringList{QStringLiteral("beta -> gamma")})
        << "a known edge whose cycle is gone is stale";

    const QStringList widgets = widgetStoreFaults(table, dir.path());
    EXPECT_EQ(widgets, (QStringList{QStringLiteral("app/features/alpha/presentation/alpha_screen.cpp includes "
                                                   "features/beta/data/beta_repository.h"),
                                    QStringLiteral("app/features/alpha/presentation/alpha_screen.cpp names an executor")}));
    const QString screen = ui + QStringLiteral("alpha_screen.cpp");
    const QString dialog = ui + QStringLiteral("alpha_dialog.cpp");
    EXPECT_TRUE(unknownAndStale(widgets, {screen}, fileOfWidgetFault).isEmpty());
    EXPECT_EQ(unknownAndStale(widgets, {screen, dialog}, fileOfWidgetFault),
              QStringList{dialog + QStringLiteral(" is listed as known but no longer occurs: take it off the list")});
}

namespace {

// A composition root includes the features it composes, so it lives in a
// folder of its own: a root's source under the folder of a lower library
// (the spine's app/server/, a feature's folder) is an include that runs from
// that folder back up the layers.
QStringList rootFolderFaults(const ModuleTable &table)
{
    static const QSet<QString> roots = {QStringLiteral("server_root"), QStringLiteral("desktop_root"),
                                        QStringLiteral("entry")};
    QStringList faults;
    for (auto lower = table.modules.cbegin(); lower != table.modules.cend(); ++lower) {
        if (roots.contains(lower.value().role) || lower.value().sources.isEmpty())
            continue;
        // The deepest folder holding all of the library's sources.
        QStringList folder = QFileInfo(lower.value().sources.first()).path().split(QLatin1Char('/'));
        for (const QString &source : lower.value().sources) {
            const QStringList parts = QFileInfo(source).path().split(QLatin1Char('/'));
            qsizetype same = 0;
            while (same < folder.size() && same < parts.size() && folder.at(same) == parts.at(same))
                ++same;
            folder = folder.mid(0, same);
        }
        if (folder.size() < 2) // app/ itself holds every layer
            continue;
        const QString prefix = folder.join(QLatin1Char('/')) + QLatin1Char('/');
        for (auto root = table.modules.cbegin(); root != table.modules.cend(); ++root) {
            if (!roots.contains(root.value().role))
                continue;
            for (const QString &source : root.value().sources)
                if (source.startsWith(prefix))
                    faults << QStringLiteral("%1 (%2) lies in the folder of %3 (%4)")
                                  .arg(source, root.key(), lower.key(), lower.value().role);
        }
    }
    return faults;
}

} // namespace

TEST(ModuleLayeringTest, CompositionRootsLieOutsideTheFoldersOfWhatTheyCompose)
{
    const QStringList faults = rootFolderFaults(declared());
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();

    ModuleTable wrong;
    wrong.modules.insert(QStringLiteral("spine"), {QStringLiteral("spine"), false, {},
                                                   {QStringLiteral("app/server/http/handler.cpp"),
                                                    QStringLiteral("app/server/guard.cpp")}});
    wrong.modules.insert(QStringLiteral("root"), {QStringLiteral("server_root"), false, {QStringLiteral("spine")},
                                                  {QStringLiteral("app/server/root/api_routes.cpp")}});
    wrong.modules.insert(QStringLiteral("beside"), {QStringLiteral("server_root"), false, {QStringLiteral("spine")},
                                                    {QStringLiteral("app/server_root/api_routes.cpp")}});
    EXPECT_EQ(rootFolderFaults(wrong),
              QStringList{QStringLiteral("app/server/root/api_routes.cpp (root) lies in the folder of spine (spine)")});
}
