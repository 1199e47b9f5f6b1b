// The built program as a whole: which shared libraries its files name, and
// its server mode, which runs from a library of its own loaded only then.
#include "shared/api/orvanta_http_client.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString built(const QString &name)
{
    return QStringLiteral(ORVANTA_BINARY_DIR "/bin/") + name;
}

QString namedLibraries(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    readelf.waitForFinished();
    return QString::fromUtf8(readelf.readAllStandardOutput());
}

// A folder of the build's own file system holding the program's files (hard
// links where possible), since the program keeps its settings and log beside
// itself.
struct ProgramFolder {
    QTemporaryDir dir{QStringLiteral(ORVANTA_BINARY_DIR "/program-test-XXXXXX")};

    bool add(const QString &name)
    {
        const QString to = dir.filePath(name);
        if (::link(QFile::encodeName(built(name)).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        return QFile::copy(built(name), to);
    }
    QString program() const { return dir.filePath(QStringLiteral("orvanta")); }
};

// Waits (on the folder's and the file's change signals) until the log holds
// a line matching the pattern or the process ends; answers the first capture.
QString waitForLogLine(const QString &folder, QProcess &process, const QRegularExpression &pattern)
{
    const QString logPath = folder + QStringLiteral("/orvanta.log");
    QString found;
    QFileSystemWatcher watcher({folder});
    QEventLoop loop;
    const auto look = [&] {
        if (!watcher.files().contains(logPath) && QFileInfo::exists(logPath))
            watcher.addPath(logPath);
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(log.readAll()));
            if (m.hasMatch()) {
                found = m.captured(1);
                loop.quit();
            }
        }
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, look);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, look);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a limit, not a pace
    look();
    if (found.isEmpty() && process.state() != QProcess::NotRunning)
        loop.exec();
    return found;
}

} // namespace

TEST(ProgramLibrariesTest, OnlyTheServerLibraryNamesTheServerStackAndNoneTheLazyLibraries)
{
    const struct {
        const char *file;
        const char *library;
        bool named;
    } cases[] = {
        {"orvanta", "libcpp-httplib", false}, {"libapp.so", "libcpp-httplib", false},
        {"orvanta", "libssl", false},         {"libapp.so", "libssl", false},
        {"libapp_server.so", "libcpp-httplib", true}, {"libapp_server.so", "libapp.so", true},
        // Opened when first needed, not named.
        {"orvanta", "libzip", false},         {"libapp.so", "libzip", false},
        {"orvanta", "libxlsxwriter", false},  {"libapp.so", "libxlsxwriter", false},
        {"orvanta", "libcrypto", false},      {"libapp.so", "libcrypto", false},
        // Built into the library, not named.
        {"orvanta", "libpugixml", false},     {"libapp.so", "libpugixml", false},
    };
    for (const auto &c : cases) {
        const QString file = built(QLatin1String(c.file));
        if (!QFileInfo::exists(file))
            GTEST_SKIP() << file.toStdString() << " is not built";
        EXPECT_EQ(namedLibraries(file).contains(QLatin1String(c.library)), c.named) << c.file << " " << c.library;
    }
}

QString readelfOutput(const QStringList &arguments)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), arguments);
    readelf.waitForFinished();
    return QString::fromUtf8(readelf.readAllStandardOutput());
}

// Every load of the program looks up by name each symbol a relocation of
// libapp.so names. Its own functions and data are bound when it is linked;
// what is left to look up is what other libraries define, and the data that
// must stay one object across the libraries (unique-bound: statics of inline
// functions and of templates).
TEST(ProgramLibrariesTest, TheApplicationLibraryLooksUpNoneOfItsOwnSymbolsWhenLoaded)
{
    const QString file = built(QStringLiteral("libapp.so"));
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << file.toStdString() << " is not built";
    // "  12: 0000000000001234    40 OBJECT  WEAK   DEFAULT   21 _ZTV4Name"
    static const QRegularExpression definedSymbol(
        QStringLiteral("^\\s*\\d+: [0-9a-f]+\\s+(?:0x[0-9a-f]+|\\d+) \\w+\\s+(\\w+)\\s+\\w+\\s+\\d+ ([^@\\s]+)"),
        QRegularExpression::MultilineOption);
    QSet<QString> own;
    QRegularExpressionMatchIterator symbols =
        definedSymbol.globalMatch(readelfOutput({QStringLiteral("--dyn-syms"), QStringLiteral("-W"), file}));
    while (symbols.hasNext()) {
        const QRegularExpressionMatch m = symbols.next();
        if (m.captured(1) != QLatin1String("UNIQUE"))
            own.insert(m.captured(2));
    }
    ASSERT_GT(own.size(), 1000) << "the library's symbols were not read";
    // "000000e4e0a0  0000123400000001 R_X86_64_64  0000000000000000 _ZTI4Name + 0"
    static const QRegularExpression namedRelocation(
        QStringLiteral("^[0-9a-f]+\\s+[0-9a-f]+\\s+(R_\\w+)\\s+[0-9a-f]+\\s+([^@\\s]+)"),
        QRegularExpression::MultilineOption);
    QStringList lookedUp;
    qsizetype relocations = 0;
    QRegularExpressionMatchIterator relocs = namedRelocation.globalMatch(readelfOutput({QStringLiteral("-rW"), file}));
    while (relocs.hasNext()) {
        const QRegularExpressionMatch m = relocs.next();
        ++relocations;
        if (own.contains(m.captured(2)) && !lookedUp.contains(m.captured(2)))
            lookedUp.append(m.captured(2));
    }
    ASSERT_GT(relocations, 1000) << "the library's relocations were not read";
    EXPECT_TRUE(lookedUp.isEmpty()) << lookedUp.size() << " of its own symbols, the first: "
                                    << lookedUp.mid(0, 5).join(QLatin1Char(' ')).toStdString();
}

TEST(ProgramLibrariesTest, TheServerModeRunsFromItsOwnLibraryAndSaysSoWhenItIsMissing)
{
    for (const char *name : {"orvanta", "libapp.so", "libapp_server.so"})
        if (!QFileInfo::exists(built(QLatin1String(name))))
            GTEST_SKIP() << name << " is not built";
    for (const bool withServerLibrary : {true, false}) {
        SCOPED_TRACE(withServerLibrary ? "with the server library" : "without it");
        ProgramFolder folder;
        ASSERT_TRUE(folder.add(QStringLiteral("orvanta")));
        ASSERT_TRUE(folder.add(QStringLiteral("libapp.so")));
        if (withServerLibrary) {
            ASSERT_TRUE(folder.add(QStringLiteral("libapp_server.so")));
        }
        QFile config(folder.dir.filePath(QStringLiteral("orvanta.config.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"server": {"port": 0, "bindHost": "127.0.0.1"}})");
        config.close();

        QProcess process;
        process.setWorkingDirectory(folder.dir.path());
        process.start(folder.program(), {QStringLiteral("--serv")});
        ASSERT_TRUE(process.waitForStarted());
        if (!withServerLibrary) {
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError())
                            .contains(QStringLiteral("Не удалось загрузить серверную часть программы:")));
            continue;
        }
        const QString port = waitForLogLine(folder.dir.path(), process,
                                            QRegularExpression(QStringLiteral("Сервер запущен: http://127\\.0\\.0\\.1:(\\d+)")));
        ASSERT_FALSE(port.isEmpty()) << process.readAllStandardError().toStdString();
        OrvantaHttpClient client;
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/api/v1/health").arg(port);
        const HttpResponse response = client.send(request);
        EXPECT_EQ(response.statusCode, 200);
        process.terminate();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished();
    }
}
