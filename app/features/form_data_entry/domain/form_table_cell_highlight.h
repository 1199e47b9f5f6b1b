#pragma once

#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Which tint the table fill screen paints over the data cells.
enum class FormTableCellHighlightMode { off, formulas, controls };

// What one data cell knows of the controls that reference it. A count grows
// once per control side naming the cell; the list holds each control once.
struct FormTableControlCellHighlight {
    int intraTableCount = 0;
    int interTableCount = 0;
    int interFormCount = 0;
    QList<FormTableHighlightControl> controls;
    bool mustBeZero = false;

    bool operator==(const FormTableControlCellHighlight &) const = default;
};

// Cells ("<data row>_c<data column>") that at least one control references,
// in the order they were first referenced.
class FormTableControlHighlightIndex {
public:
    const FormTableControlCellHighlight *operator[](const QString &key) const;
    QStringList keys() const { return _order; }
    QStringList mustBeZeroKeys() const;
    int size() const { return int(_order.size()); }

    void insert(const QString &key, FormTableControlCellHighlight entry);

private:
    QStringList _order;
    QHash<QString, FormTableControlCellHighlight> _entries;
};

struct FormTableHighlightBuildProgress {
    QString label;
    int done = 0;
    int total = 0;

    // done / total clamped to 0..1; none when total is 0.
    std::optional<double> fraction() const;
    bool operator==(const FormTableHighlightBuildProgress &) const = default;
};

struct FormTableHighlightRgb {
    int red = 0;
    int green = 0;
    int blue = 0;

    QString toString() const;
    bool operator==(const FormTableHighlightRgb &) const = default;
};
size_t qHash(const FormTableHighlightRgb &rgb, size_t seed = 0);

// The tints of the two highlight modes of the table fill screen.
class FormTableCellHighlight {
public:
    // Works out for every data cell which controls reference it. onProgress
    // runs after each control; yieldTurn (may be empty) after every fifth, so
    // that a caller on the UI thread can let its progress paint.
    static FormTableControlHighlightIndex
    controlIndexReporting(const QList<FormTableHighlightControl> &controls, const QString &formName,
                          const FormTableLayoutForEntry &layout,
                          const std::function<void(const FormTableHighlightBuildProgress &)> &onProgress,
                          const QString &tableName, const std::function<void()> &yieldTurn = {});

    // An intra-table control «<side> = 0» (either way round).
    static bool isMustBeZeroControl(const FormTableHighlightControl &control);
    static std::optional<FormTableHighlightRgb> controlRgb(const FormTableControlCellHighlight *entry);
    // The tint of a cell's formula mask (bit 1 cell, 2 whole row, 4 whole
    // column).
    static std::optional<FormTableHighlightRgb> formulaRgb(int mask);

    // «1000», «Т[1000]» and «т(1000)» give «(1000)»; blank gives "".
    static QString tableParen(const QString &tableName);
};
