/*
 * Turns an exchange file into stored controls in stages: bytes, text, lines, parsed records,
 * checked records, one bulk store. Each entry point feeds the next, so all imports end in
 * importFromText. A bad line only adds to the report and the rejected count, while any other
 * exception becomes a result with its error set. Storing is the last step, so whatever fails
 * earlier leaves the stored controls as they were.
 */
#include "features/form_controls/data/controls_ovt_file_importer.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

const QString ControlsOvtFileImporter::kMismatchedFileName = QStringLiteral("Несогласованные контроли.ovt");

namespace {
const QString kTag = QStringLiteral("ControlsOvtFileImporter");

// Trims the right end only; leading blanks stay because they are part of the line the codec
// receives and the report repeats.
QString withoutTrailingBlanks(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}
} // namespace

// Starts from a fresh result, so counts gathered before the exception are not reported.
ControlsImportResult ControlsOvtFileImporter::failure(const std::exception &e) const
{
    const QString text = exceptionText(e);
    AppLogger::instance().error(QStringLiteral("Ошибка загрузки контролей"), kTag, text);
    ControlsImportResult r;
    r.error = text;
    return r;
}

ControlsImportResult ControlsOvtFileImporter::importFromFile(const QString &path,
                                                             const std::optional<QString> &reportDirectory,
                                                             ControlsImportMode mode)
{
    QByteArray bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const std::exception &e) {
        return failure(e);
    }
    // A directory given by the caller wins; otherwise the report goes to the folder cut from the
    // path. A bare file name has no such folder, and then the report is returned as text only.
    return importFromBytes(bytes, reportDirectory ? reportDirectory : mismatchedReportDirectory(path), mode);
}

ControlsImportResult ControlsOvtFileImporter::importFromBytes(const QByteArray &bytes,
                                                              const std::optional<QString> &reportDirectory,
                                                              ControlsImportMode mode)
{
    // decodeBytes drops the one leading byte-order mark of a UTF-8 text.
    return importFromText(decodeBytes(bytes), mode, reportDirectory);
}

ControlsImportResult ControlsOvtFileImporter::importFromText(const QString &text, ControlsImportMode mode,
                                                             const std::optional<QString> &reportDirectory)
{
    // The two-character line end must come first among the alternatives, or each Windows line end
    // would count as two and shift the line numbers in the messages.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    // A text that ends with a line end splits into one empty piece too many: "a\n" gives "a" and
    // "". Only that one is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool anyData = false;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) {
            anyData = true;
            break;
        }
    if (!anyData) {
        ControlsImportResult r;
        r.error = QStringLiteral("В файле нет данных.");
        return r;
    }
    try {
        // The catalogue is loaded once and serves all lines, so every line is checked against the
        // same snapshot.
        const ControlValidationContext context = _repository.loadControlValidationContext();
        ControlValidator validator;
        QList<ControlRecord> accepted;
        QString report;
        int rejected = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = withoutTrailingBlanks(lines[i]);
            if (line.trimmed().isEmpty())
                continue;
            std::optional<QString> reason;
            try {
                // A format error is caught per line and rejects that line alone. Other exceptions
                // pass to the outer catch and end the whole import.
                const ControlRecord control = ControlsOvtCodec::recordFromLine(line);
                if (validator.validate(control, context, FormControlsRepository::inferImportKind(control)))
                    accepted.append(control);
                else
                    reason = validator.lastError().value_or(QStringLiteral("Ошибка проверки"));
            } catch (const ControlsOvtFormatError &e) {
                // The index counts blank lines as well, so the number matches the file: the third
                // line has i = 2 and is reported as 3.
                reason = QStringLiteral("Строка %1: %2").arg(i + 1).arg(e.message());
            }
            if (reason) {
                report += *reason + QLatin1Char('\n') + line + QStringLiteral("\n\n");
                ++rejected;
            }
        }
        ControlsImportResult result;
        result.rejected = rejected;
        if (rejected > 0) {
            result.mismatchedText = report;
            // The report is written before anything is stored. If writing throws, the import ends
            // with an error and no control has been added.
            if (reportDirectory)
                result.mismatchedFilePath = writeMismatchedControlsReport(*reportDirectory, report);
        }
        // Replacing the year's controls by nothing because every line was
        // refused would lose them all: such a replace stores nothing.
        if (mode == ControlsImportMode::replace && accepted.isEmpty()) {
            result.replaceSkipped = true;
            return result;
        }
        // In append mode this runs even with no accepted line, as an empty list adds nothing to
        // replace.
        result.inserted = _repository.importControlRecords(accepted, mode == ControlsImportMode::replace);
        return result;
    } catch (const std::exception &e) {
        return failure(e);
    }
}

QString ControlsOvtFileImporter::writeMismatchedControlsReport(const QString &directory, const QString &text)
{
    if (!QDir().mkpath(directory))
        throw AppError::io(QStringLiteral("Не удалось создать папку: ") + directory);
    const QString path = QDir(directory).filePath(kMismatchedFileName);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier report intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = encodeCp1251Bytes(text);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    return path;
}

std::optional<QString> ControlsOvtFileImporter::mismatchedReportDirectory(const QString &path)
{
    // Both separators are considered and the later one counts: "C:/a\b.ovt" is cut at 4 and gives
    // "C:/a". For "/b.ovt" the cut is 0, which yields none.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut <= 0)
        return std::nullopt;
    return path.left(cut);
}
