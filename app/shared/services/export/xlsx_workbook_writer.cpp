/*
 * Builds an XLSX workbook by driving libxlsxwriter through the function table of xlsxLib(). The
 * constructor opens the workbook on a file in a temporary directory, addSheet selects the current
 * sheet, and the write and width calls act on that sheet and throw while there is none. finish
 * closes the workbook, which writes the file, then reads the bytes back and deletes it. The shared
 * state sits in Impl, where finished tells the destructor whether the workbook is still its own to
 * free.
 */
#include "shared/services/export/xlsx_workbook_writer.h"

#include "core/utils/app_error.h"
#include "shared/services/export/export_file_service.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "shared/services/export/xlsxwriter_library.h"

struct XlsxWorkbookWriter::Impl {
    // In the program's private folder, removed with the writer.
    QTemporaryDir dir{privateScratchTemplate(QStringLiteral("orvanta_xlsx"))};
    QString path;
    // The path in the file system's encoding, as the C library takes it. It is a member so that
    // the pointer handed over stays valid as long as the workbook.
    QByteArray pathUtf8;
    lxw_workbook *workbook = nullptr;
    // The current sheet, owned by the workbook and never freed here; null until addSheet succeeds.
    lxw_worksheet *sheet = nullptr;
    // Formats by their format string, owned by the workbook. A null value means the format is
    // still to be made.
    QHash<QString, lxw_format *> numberFormats;
    bool finished = false;
};

namespace {

// Joins the step that failed with the library's own text for the code.
AppError xlsxError(const QString &what, lxw_error error)
{
    return AppError::io(QStringLiteral("Excel: %1: %2").arg(what, QString::fromUtf8(xlsxLib().lxw_strerror(error))));
}

} // namespace

XlsxWorkbookWriter::XlsxWorkbookWriter() : _impl(std::make_unique<Impl>())
{
    if (!_impl->dir.isValid())
        throw AppError::io(QStringLiteral("Excel: не удалось создать временный каталог: ") + _impl->dir.errorString());
    _impl->path = QDir(_impl->dir.path()).filePath(QStringLiteral("book.xlsx"));
    _impl->pathUtf8 = QFile::encodeName(_impl->path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    // Its own scratch files go into our private folder too.
    static thread_local QByteArray tmpdir;
    // The option is a bare pointer, so the encoded path needs an owner that outlives this
    // statement.
    tmpdir = QFile::encodeName(_impl->dir.path());
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_FALSE;
    _impl->workbook = xlsxLib().workbook_new_opt(_impl->pathUtf8.constData(), &options);
    if (!_impl->workbook)
        throw AppError::io(QStringLiteral("Excel: не удалось создать книгу"));
}

XlsxWorkbookWriter::~XlsxWorkbookWriter()
{
    // An abandoned workbook is freed without being written.
    if (_impl->workbook && !_impl->finished)
        xlsxLib().lxw_workbook_free(_impl->workbook);
}

void XlsxWorkbookWriter::addSheet(const QString &name)
{
    if (_impl->finished)
        throw AppError::state(QStringLiteral("Excel: книга уже записана"));
    const QByteArray utf8 = name.toUtf8();
    // Checked before the sheet is added, so a refused name (too long, a forbidden character,
    // already used) throws with the library's reason and leaves the previous sheet current.
    const lxw_error check = xlsxLib().workbook_validate_sheet_name(_impl->workbook, utf8.constData());
    if (check != LXW_NO_ERROR)
        throw xlsxError(QStringLiteral("имя листа «%1»").arg(name), check);
    _impl->sheet = xlsxLib().workbook_add_worksheet(_impl->workbook, utf8.constData());
    if (!_impl->sheet)
        throw AppError::io(QStringLiteral("Excel: не удалось добавить лист «%1»").arg(name));
}

void XlsxWorkbookWriter::writeText(int row, int column, const QString &text)
{
    if (!_impl->sheet)
        throw AppError::state(QStringLiteral("Excel: нет листа"));
    if (text.isEmpty())
        return; // an empty string cell is written as a blank by the library anyway
    const QByteArray utf8 = text.toUtf8();
    const lxw_error error = xlsxLib().worksheet_write_string(_impl->sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), nullptr);
    // Excel keeps at most 32,767 characters per cell; the library refuses longer texts.
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        // A text of 40,000 letters is stored as its first 32,767, without an error. left() counts
        // UTF-16 units, so the cut never holds more characters than the limit.
        const QByteArray cut = text.left(32767).toUtf8();
        const lxw_error again = xlsxLib().worksheet_write_string(_impl->sheet, lxw_row_t(row), lxw_col_t(column), cut.constData(), nullptr);
        if (again != LXW_NO_ERROR)
            throw xlsxError(QStringLiteral("ячейка"), again);
        return;
    }
    if (error != LXW_NO_ERROR)
        throw xlsxError(QStringLiteral("ячейка"), error);
}

void XlsxWorkbookWriter::writeNumber(int row, int column, double value, const QString &numberFormat)
{
    if (!_impl->sheet)
        throw AppError::state(QStringLiteral("Excel: нет листа"));
    // A reference into the hash: an unseen format string inserts null here, and the assignment
    // below fills that same slot. If making the format fails, the null stays and the next call
    // tries again.
    lxw_format *&format = _impl->numberFormats[numberFormat];
    if (!format) {
        format = xlsxLib().workbook_add_format(_impl->workbook);
        if (!format)
            throw AppError::io(QStringLiteral("Excel: не удалось создать формат числа"));
        const QByteArray utf8 = numberFormat.toUtf8();
        xlsxLib().format_set_num_format(format, utf8.constData());
    }
    const lxw_error error =
        xlsxLib().worksheet_write_number(_impl->sheet, lxw_row_t(row), lxw_col_t(column), value, format);
    if (error != LXW_NO_ERROR)
        throw xlsxError(QStringLiteral("ячейка"), error);
}

void XlsxWorkbookWriter::setColumnWidth(int column, double width)
{
    if (!_impl->sheet)
        throw AppError::state(QStringLiteral("Excel: нет листа"));
    xlsxLib().worksheet_set_column(_impl->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

QByteArray XlsxWorkbookWriter::finish()
{
    if (_impl->finished)
        throw AppError::state(QStringLiteral("Excel: книга уже записана"));
    // Set before closing because workbook_close frees the workbook even when it fails; the
    // destructor must not free it a second time.
    _impl->finished = true;
    const lxw_error error = xlsxLib().workbook_close(_impl->workbook);
    _impl->workbook = nullptr;
    if (error != LXW_NO_ERROR)
        throw xlsxError(QStringLiteral("запись книги"), error);
    QFile file(_impl->path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Excel: не удалось прочитать книгу: ") + file.errorString());
    QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(_impl->path);
    return bytes;
}
