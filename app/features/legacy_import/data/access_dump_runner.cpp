#include "features/legacy_import/data/access_dump_runner.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/legacy_import/domain/access_dump_texts.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString kTag = QStringLiteral("AccessImport");

QString processOutputText(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QString() : decodeBytes(bytes);
}

bool libmdbPresent()
{
    for (int version : {3, 2}) {
        QLibrary library(QStringLiteral("mdb"), version);
        if (library.load()) {
            library.unload();
            return true;
        }
    }
    QLibrary library(QStringLiteral("mdb"));
    if (library.load()) {
        library.unload();
        return true;
    }
    return false;
}

// Splits a stream's bytes into lines at LF, CR LF or a lone CR; a CR at the
// end of what has arrived waits for the next bytes (it may start a CR LF).
class LineSplitter {
public:
    template <typename OnLine>
    void feed(const QByteArray &bytes, bool atEnd, OnLine onLine)
    {
        _buffer += bytes;
        qsizetype start = 0;
        for (qsizetype i = 0; i < _buffer.size(); ++i) {
            const char c = _buffer.at(i);
            if (c != '\n' && c != '\r')
                continue;
            if (c == '\r' && i + 1 == _buffer.size() && !atEnd)
                break;
            emitLine(_buffer.mid(start, i - start), onLine);
            if (c == '\r' && i + 1 < _buffer.size() && _buffer.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        _buffer.remove(0, start);
        if (atEnd && !_buffer.isEmpty()) {
            emitLine(_buffer, onLine);
            _buffer.clear();
        }
    }

private:
    template <typename OnLine>
    static void emitLine(const QByteArray &bytes, OnLine onLine)
    {
        QString line = decodeBytes(bytes);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            onLine(line);
    }

    QByteArray _buffer;
};

} // namespace

std::optional<QString> resolveAccessDumpExecutableIn(const QStringList &directories)
{
    for (const QString &dir : directories) {
        if (dir.isEmpty())
            continue;
        const QFileInfo candidate(QDir(dir).filePath(accessdump::toolFileName()));
        if (candidate.exists() && candidate.isFile())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return std::nullopt;
}

std::optional<QString> resolveAccessDumpExecutable(const QString &applicationRoot)
{
    return resolveAccessDumpExecutableIn({applicationRoot, QCoreApplication::applicationDirPath()});
}

void ensureAccessDumpDependenciesPresent(const QString &toolPath)
{
    const QFileInfo file(toolPath);
    if (!file.isFile() || file.size() <= 4095)
        throw AppError::state(QStringLiteral("Файл %1 не найден или слишком мал. Проверьте, что %1 лежит рядом с "
                                             "orvanta; ")
                                  .arg(accessdump::toolFileName()));
    if (!file.isExecutable())
        throw AppError::state(QStringLiteral("Файл %1 нельзя запустить: нет права на выполнение (%2)")
                                  .arg(accessdump::toolFileName(), toolPath));
}

QList<AccessImportCheckResult> runAccessImportEnvironmentChecks(const std::optional<QString> &toolPath)
{
    QList<AccessImportCheckResult> checks;
    checks.append({QStringLiteral("os"), QStringLiteral("Операционная система: Linux"), AccessImportCheckStatus::ok,
                   std::nullopt});
    const AccessImportCheckResult notProbed{QStringLiteral("runtime_db"), QStringLiteral("Проверка доступа к .mdb"),
                                            AccessImportCheckStatus::warning,
                                            QStringLiteral("Не проверялось: нет пути к утилите.")};
    const QString dumpTitle = QStringLiteral("Утилита выгрузки .mdb");
    if (!toolPath || toolPath->isEmpty()) {
        checks.append({QStringLiteral("dump_exe"), dumpTitle, AccessImportCheckStatus::error,
                       QStringLiteral("Не найдена %1.").arg(accessdump::toolFileName())});
        checks.append(notProbed);
        return checks;
    }
    if (!QFileInfo::exists(*toolPath)) {
        checks.append({QStringLiteral("dump_exe"), dumpTitle, AccessImportCheckStatus::error,
                       QStringLiteral("Файл не найден: ") + *toolPath});
        checks.append(notProbed);
        return checks;
    }
    checks.append({QStringLiteral("dump_exe"), dumpTitle, AccessImportCheckStatus::ok,
                   QFileInfo(*toolPath).fileName() + QStringLiteral(" → ") + QFileInfo(*toolPath).absoluteFilePath()});
    const bool executable = QFileInfo(*toolPath).isExecutable();
    checks.append({QStringLiteral("dump_deps"), QStringLiteral("Сборка утилиты (mdbtools)"),
                   executable ? AccessImportCheckStatus::ok : AccessImportCheckStatus::error,
                   executable ? std::nullopt
                              : std::optional<QString>(QStringLiteral("Нет права на выполнение файла утилиты."))});
    if (libmdbPresent())
        checks.append({QStringLiteral("bde"), QStringLiteral("mdbtools (библиотека libmdb)"),
                       AccessImportCheckStatus::ok, QStringLiteral("Обнаружена библиотека libmdb.")});
    else
        checks.append({QStringLiteral("bde"), QStringLiteral("mdbtools (библиотека libmdb)"),
                       AccessImportCheckStatus::error,
                       QStringLiteral("Не найдена библиотека libmdb (пакет mdbtools). Без неё утилита не откроет .mdb.")});
    if (!QStandardPaths::findExecutable(QStringLiteral("mdb-tables")).isEmpty())
        checks.append({QStringLiteral("dao"), QStringLiteral("Утилиты mdbtools (mdb-tables, mdb-export)"),
                       AccessImportCheckStatus::ok, QStringLiteral("Обнаружены утилиты mdbtools.")});
    else
        checks.append({QStringLiteral("dao"), QStringLiteral("Утилиты mdbtools (mdb-tables, mdb-export)"),
                       AccessImportCheckStatus::warning,
                       QStringLiteral("Утилиты mdbtools не найдены. Для импорта они не нужны; если импорт падает, "
                                      "проверьте .mdb ими вручную (пакет mdbtools).")});
    ensureAccessDumpDependenciesPresent(*toolPath);
    const AccessDumpProbeResult probe = runAccessDumpRuntimeProbe(*toolPath);
    checks.append({QStringLiteral("runtime_db"), QStringLiteral("Подключение к Access (mdbtools)"),
                   probe.ok ? AccessImportCheckStatus::ok : AccessImportCheckStatus::error, probe.message});
    return checks;
}

AccessDumpProbeResult runAccessDumpBdeProbe(const QString &toolPath)
{
    ensureAccessDumpDependenciesPresent(toolPath);
    QProcess process;
    process.setProgram(toolPath);
    process.setArguments({QStringLiteral("--probe-bde")});
    process.start();
    if (!process.waitForStarted(20000))
        return {QStringLiteral("Проверка доступа к .mdb: ") + process.errorString(), false};
    if (!process.waitForFinished(20000)) {
        // Unlike a process left to end on its own, a hung self-test is not
        // left behind the dialog.
        process.kill();
        process.waitForFinished(2000);
        return {QStringLiteral("Таймаут проверки доступа к .mdb (20 с)."), false};
    }
    const QString out = processOutputText(process.readAllStandardOutput()).trimmed();
    const QString err = processOutputText(process.readAllStandardError()).trimmed();
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code == 0 && out.contains(QLatin1String("bde_ok")))
        return {QStringLiteral("mdbtools: тестовое подключение к .mdb выполнено."), true};
    if (!err.isEmpty())
        return {err, false};
    if (!out.isEmpty())
        return {out, false};
    return {QStringLiteral("Код выхода %1").arg(code), false};
}

QString createInputLinkForLegacyDirectory(const QString &directory)
{
    const QString target = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    if (!QFileInfo(target).isDir())
        throw AppError::state(QStringLiteral("Каталог года не найден: ") + target);
    for (int i = 0; i < 16; ++i) {
        const QString candidate = QDir(QDir::tempPath())
                                      .filePath(QStringLiteral("orvanta_bde_in_%1_%2")
                                                    .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
                                                    .arg(i));
        if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
            continue;
        if (QFile::link(target, candidate))
            return candidate;
    }
    throw AppError::state(QStringLiteral("Не удалось создать ссылку на каталог года (путь не в ASCII). Переместите "
                                         "каталог в путь без кириллицы или проверьте права на временный каталог."));
}

void removeInputLink(const QString &link)
{
    // Only the link goes: QFile::remove unlinks it and never enters the
    // legacy directory it points to.
    if (!QFileInfo(link).isSymLink())
        return;
    if (!QFile::remove(link))
        AppLogger::instance().warning(QStringLiteral("Не удалось удалить ссылку: ") + link, kTag);
}

void runAccessDump(const QString &toolPath, const QString &legacyDirectory, const AccessDumpProgress &progress,
                   const AccessDumpStage &stage, const QString &stagingDirectory)
{
    auto &log = AppLogger::instance();
    auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    auto say = [&](const QString &text) {
        if (stage)
            stage(text);
    };
    ensureAccessDumpDependenciesPresent(toolPath);
    QString input = legacyDirectory;
    std::optional<QString> link;
    if (accessdump::pathHasNonAscii(input)) {
        link = createInputLinkForLegacyDirectory(input);
        input = *link;
    }
    struct LinkGuard {
        std::optional<QString> &link;
        ~LinkGuard()
        {
            if (link)
                removeInputLink(*link);
        }
    } guard{link};

    const QStringList arguments{QStringLiteral("--input"), input, QStringLiteral("--output"), stagingDirectory};
    report(6);
    say(QStringLiteral("Выгрузка Access: запуск утилиты..."));
    log.info(QStringLiteral("Выгрузка Access→JSON: старт %1 (input=%2, output=%3)")
                 .arg(QFileInfo(toolPath).fileName(), input, stagingDirectory),
             kTag);

    QEventLoop loop;
    QProcess process;
    process.setProgram(toolPath);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QString outputText;
    QString errorText;
    LineSplitter outLines;
    LineSplitter errLines;
    auto onOut = [&](const QString &line) {
        outputText += line + QLatin1Char('\n');
        log.debug(QStringLiteral("OrvantaMdbDump stdout: ") + line, kTag);
    };
    auto onErr = [&](const QString &line) {
        errorText += line + QLatin1Char('\n');
        log.info(line, kTag);
        if (line.contains(QLatin1String("ovtmain:")))
            say(QStringLiteral("Выгрузка Access: чтение ovtmain.mdb..."));
        else if (line.contains(QLatin1String("WARN data.mdb:")))
            say(QStringLiteral("Выгрузка Access: обработка data*.mdb..."));
        else if (line.contains(QLatin1String("dump OK:")))
            say(QStringLiteral("Выгрузка Access: подготовка файлов выгрузки..."));
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                     [&] { outLines.feed(process.readAllStandardOutput(), false, onOut); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                     [&] { errLines.feed(process.readAllStandardError(), false, onErr); });
    bool failedToStart = false;
    QString startError;
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            startError = process.errorString();
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, [&] { loop.quit(); });

    QElapsedTimer stopwatch;
    int lastPercent = 6;
    QTimer ticker;
    ticker.setInterval(2000);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const int percent = accessdump::percentForElapsed(stopwatch.elapsed());
        if (percent > lastPercent) {
            lastPercent = percent;
            report(percent);
        }
    });
    stopwatch.start();
    process.start();
    ticker.start();
    if (process.state() != QProcess::NotRunning || !failedToStart)
        loop.exec();
    ticker.stop();
    if (failedToStart)
        throw AppError::io(QStringLiteral("Не удалось запустить %1: %2").arg(toolPath, startError));
    outLines.feed(process.readAllStandardOutput(), true, onOut);
    errLines.feed(process.readAllStandardError(), true, onErr);
    const qint64 elapsed = stopwatch.elapsed();
    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    const int exitCode = crashed ? -1 : process.exitCode();
    if (crashed) {
        // Whatever it printed last was not its verdict: it was stopped by a
        // signal (a crash, or killed from outside) before it could give one.
        const int signal = process.exitCode();
        log.error(QStringLiteral("Выгрузка Access: утилита завершилась по сигналу %1. %2 / %3")
                      .arg(signal)
                      .arg(accessdump::trimForLog(outputText), accessdump::trimForLog(errorText)),
                  kTag);
        throw AppError::state(accessdump::crashedToolError(signal));
    }
    if (exitCode != 0) {
        log.error(QStringLiteral("Выгрузка Access: код %1. %2 / %3")
                      .arg(exitCode)
                      .arg(accessdump::trimForLog(outputText), accessdump::trimForLog(errorText)),
                  kTag);
        throw AppError::state(accessdump::userFacingError(exitCode, errorText, outputText));
    }
    log.info(QStringLiteral("Выгрузка Access→JSON завершена за %1м %2с (%3 ms)")
                 .arg(elapsed / 60000)
                 .arg((elapsed / 1000) % 60)
                 .arg(elapsed),
             kTag);
    report(42);
    say(QStringLiteral("Выгрузка Access завершена."));
}
