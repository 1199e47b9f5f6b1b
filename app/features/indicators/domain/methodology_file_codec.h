#pragma once

#include "features/indicators/data/indicator_axis_title.h"
#include "features/indicators/data/indicator_formula_cell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The methodology file (".stt"): one node with its subtree, the axis titles
// and formula cells of every node, as text. Bytes and their encoding are the
// caller's business; this reads and writes text.
namespace MethodologyFileCodec {

// CR LF to LF, split at LF, trailing blanks, TABs and CRs removed, empty lines dropped.
QStringList splitLines(const QString &text);

// One node to write: its depth below the exported node (0 for the node
// itself), title, and its own titles and formula cells.
struct NodeToWrite {
    int depth = 0;
    QString title;
    QList<IndicatorAxisTitle> titles;
    QList<IndicatorFormulaCell> formulas; // by row, then column
};

// Nodes in pre-order, the exported node first. Every line ends with CR LF.
// Line breaks inside titles and formulas are written as the bytes 0x02 (CR)
// and 0x01 (LF) so that a file reads back as it was written.
QString write(const QList<NodeToWrite> &nodes);

struct TreeLine {
    int depth = 0;
    QString title;
};
struct AxisLine {
    int node = 0;
    qint64 axisIndex = 0;
    QString title;
    qint64 size = 80;
};
struct FormulaLine {
    int node = 0;
    qint64 column = 0;
    qint64 row = 0;
    std::optional<QString> formula;
};

// A file as the reader applies it: malformed data lines are already dropped
// (an axis index or a formula row or column outside what the store accepts
// among them), and node numbers are checked against the nodes the tree
// lines create.
struct Content {
    QList<TreeLine> tree;
    QList<AxisLine> columns;
    QList<AxisLine> rows;
    QList<FormulaLine> formulas;
};

// Throws a format failure when a section marker is missing or out of order.
Content read(const QString &text);

// Decimal integer with an optional sign, blanks around allowed.
std::optional<qint64> parseInteger(const QString &text);

} // namespace MethodologyFileCodec
