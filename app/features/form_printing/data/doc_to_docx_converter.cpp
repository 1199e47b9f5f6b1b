/*
 * Runs the office suite as a child process to turn a .doc file into .docx bytes in memory. The
 * launcher is looked up first; then the source is copied into a temporary folder, converted there
 * and read back, so the suite works on the copy and not on the caller's file. The only state
 * shared between calls is the test override, which a mutex guards.
 */
#include "features/form_printing/data/doc_to_docx_converter.h"

#include "core/utils/app_error.h"
#include "features/form_printing/data/form_print_private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

QMutex &overrideMutex()
{
    static QMutex m;
    return m;
}

QString &overrideSlot()
{
    static QString path;
    return path;
}

AppError convertError(const QString &message)
{
    return AppError::io(message);
}

QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw convertError(QStringLiteral("Не удалось прочитать %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// The converted file: "template.docx", else any visible non-empty ".docx".
std::optional<QString> findResult(const QString &outDir)
{
    // The source is copied as template.doc and the suite keeps the base name, so this is the
    // expected output. An empty file counts as not written yet.
    const QFileInfo expected(QDir(outDir).filePath(QStringLiteral("template.docx")));
    if (expected.isFile() && expected.size() > 0)
        return expected.filePath();
    // Sorting by name makes the choice the same each time when several files qualify.
    for (const QFileInfo &info : QDir(outDir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.fileName().startsWith(QLatin1Char('.')) || !info.fileName().endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
            continue;
        if (info.size() > 0)
            return info.filePath();
    }
    return std::nullopt;
}

} // namespace

void DocToDocxConverter::setSofficeOverrideForTesting(const QString &path)
{
    QMutexLocker lock(&overrideMutex());
    overrideSlot() = path;
}

std::optional<QString> DocToDocxConverter::findLibreOfficeSoffice()
{
    {
        // The inner block frees the mutex before the file search starts; the returned path is
        // copied while the lock is still held.
        QMutexLocker lock(&overrideMutex());
        // An override is returned unchecked, so a wrong path shows up only when the process fails
        // to start.
        if (!overrideSlot().isEmpty())
            return overrideSlot();
    }
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    const QString debian = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    if (QFileInfo(debian).isExecutable())
        return debian;
    return std::nullopt;
}

QByteArray DocToDocxConverter::convertDocToDocx(const QString &docPath) const
{
    const auto soffice = findLibreOfficeSoffice();
    if (!soffice)
        throw convertError(QStringLiteral(
            "Не удалось конвертировать .doc: нет Microsoft Word и LibreOffice. Положите рядом .docx, сохранённый из Word."));
    return convertDocToDocxViaLibreOffice(docPath, *soffice);
}

QByteArray DocToDocxConverter::convertDocToDocxViaLibreOffice(const QString &docPath, const QString &sofficePath) const
{
    const QString privateRoot = formPrintPrivateTempRoot();
    // Both folders are declared before the process, so they are destroyed after it, and a throw
    // from any later step still removes them.
    QTemporaryDir outDir(QDir(privateRoot).filePath(QStringLiteral("orvanta_print_XXXXXX")));
    QTemporaryDir profileDir(QDir(privateRoot).filePath(QStringLiteral("orvanta_lo_XXXXXX")));
    if (!outDir.isValid() || !profileDir.isValid())
        throw convertError(QStringLiteral("Не удалось создать временный каталог для конвертации %1").arg(docPath));
    const QString copied = QDir(outDir.path()).filePath(QStringLiteral("template.doc"));
    if (!QFile::copy(docPath, copied))
        throw convertError(QStringLiteral("Не удалось скопировать %1").arg(docPath));

    QProcess process;
    process.setProgram(sofficePath);
    // The suite takes the profile folder as a file URL, not as a plain path, hence the conversion
    // with full encoding: a space in the path becomes %20.
    process.setArguments({QStringLiteral("-env:UserInstallation=%1/")
                              .arg(QUrl::fromLocalFile(profileDir.path()).toString(QUrl::FullyEncoded)),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                          QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"),
                          outDir.path(), copied});
    // Its own process group, so that a conversion over its limit is stopped
    // together with the office processes the launcher started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(30000))
        throw convertError(QStringLiteral("LibreOffice не запустился (%1): %2").arg(sofficePath, process.errorString()));
    // Kept now because processId() returns 0 once the process has ended.
    const qint64 pid = process.processId();
    if (!process.waitForFinished(_limitMs)) {
        // A negative pid signals the whole group, whose id equals the child's pid after setpgid(0,
        // 0). The check matters: with 0 the signal would go to this program's own group.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(10000);
        // The limit is shown in seconds: 180000 ms prints as 180, 2500 ms as 2.5.
        throw convertError(QStringLiteral("LibreOffice не завершил конвертацию %1 за %2 с")
                               .arg(docPath)
                               .arg(_limitMs / 1000.0, 0, 'g', 3));
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw convertError(QStringLiteral("LibreOffice не смог конвертировать .doc в .docx (код %1): %2")
                               .arg(process.exitCode())
                               .arg(err.trimmed()));
    // The suite reports success before the file is complete on some systems.
    for (int round = 0; round < 20; ++round) {
        // Looks up to 20 times, 250 ms apart, so about 5 seconds pass before giving up; the first
        // non-empty file ends the wait.
        if (const auto result = findResult(outDir.path()))
            return readWhole(*result);
        QThread::msleep(250);
    }
    QString message = QStringLiteral("LibreOffice не создал .docx из шаблона");
    if (!out.trimmed().isEmpty())
        message += QStringLiteral(": ") + out.trimmed();
    throw convertError(message);
}
