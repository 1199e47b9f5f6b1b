// The layers as the build declares them: every library's role and links come
// from the module table the configuration writes (orvanta_library,
// orvanta_feature), and the sources are checked against it. A link the role
// forbids, a core library that reaches the HTTP client or the server's spine,
// a Qt-Core-only library that includes a widget header, or an include of a
// library the includer does not link all fail here.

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

namespace {

struct Module {
    QString role;
    bool ui = false;
    QStringList links;
    QStringList sources; // relative to the source root
};

struct ModuleTable {
    QMap<QString, Module> modules;
    QStringList guiHeaderFolders;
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

const ModuleTable &declared()
{
    static const ModuleTable table = readTable(QStringLiteral(ORVANTA_BINARY_DIR "/generated/layering/modules.json"));
    return table;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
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
