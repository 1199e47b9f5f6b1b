#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A small reader of XLSX workbooks over libzip and pugixml: sheet names and
// cell texts (shared strings, inline strings, numbers and booleans as their
// written text). Styles, formulas and merges are not read.
class XlsxWorkbookReader {
public:
    // What a cell holds by its type attribute: text (shared, inline or a
    // formula's text), a number, a truth value, an error value or a date.
    enum class CellKind { text, number, boolean, error, date };

    struct Sheet {
        QString name;
        // (row, column) from 0 → text; empty cells are absent.
        QMap<std::pair<int, int>, QString> cells;
        // The kinds of the cells that are not text.
        QMap<std::pair<int, int>, CellKind> kinds;
        CellKind kind(int row, int column) const { return kinds.value({row, column}, CellKind::text); }
        int rowCount() const;
        int columnCount() const;
        QString text(int row, int column) const;
        // The used range as rows of texts, short rows filled with "".
        QList<QStringList> rows() const;
    };

    // Throws AppError when the bytes are not a readable workbook.
    explicit XlsxWorkbookReader(const QByteArray &bytes);

    const QList<Sheet> &sheets() const { return _sheets; }
    QStringList sheetNames() const;

    // "B12" → (11, 1); false for anything else.
    static bool parseCellReference(const QString &ref, int &row, int &column);

private:
    QList<Sheet> _sheets;
};
