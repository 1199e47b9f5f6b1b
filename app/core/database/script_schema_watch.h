#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

struct sqlite3_stmt;

// What a confined script's statements may not change in the main database
// although the engine itself would let them, looked at before the script and
// again after each of its statements that changed the schema or the
// planner's statistics:
// - the definitions of the closed tables (a rename elsewhere rewrites the
//   foreign keys and triggers that name the renamed table or column);
// - the tables and columns those definitions name, which a drop would take
//   from under them;
// - the planner's statistics of the closed tables and their indexes;
// - expressions that the program's own statements would evaluate later,
//   outside the script's bounds: CHECK constraints, generated columns,
//   DEFAULT values that are not plain values, expression and partial indexes.
// Names are compared as the engine compares them: ASCII letters without case.
class ScriptSchemaWatch {
public:
    // Runs one statement on the connection and hands each row over; a
    // failure throws, as the connection's own statements do.
    using Rows = std::function<void(const char *sql, const QStringList &args,
                                    const std::function<void(sqlite3_stmt *)> &onRow)>;

    enum class Breach { none, closedDefinition, laterExpression, closedStatistics };
    struct Finding {
        Breach breach = Breach::none;
        // The closed table, or the table given the expression.
        QString table;
    };

    // Reads what it keeps of the main database's schema (closed tables: lower case).
    ScriptSchemaWatch(Rows rows, const QSet<QString> &closedTables);

    // The closed table whose definition names the table (or its column), or
    // an empty text.
    QString closedTableNaming(const char *table) const;
    QString closedTableNaming(const char *table, const char *column) const;

    // After a statement: the first thing it changed that it may not have.
    // The state it compares the next statement with moves on.
    Finding check(bool schemaChanged, bool statisticsWritten);

    // Case of ASCII letters only, as the engine folds names.
    static QString foldedName(QStringView name);

private:
    struct SchemaObject {
        QString type, name, table;
        QString sql;
        bool hasSql = false;
    };
    // How many expressions of each kind the definitions of all tables carry.
    struct LaterExpressions {
        int checks = 0;
        int generatedColumns = 0;
        int defaultExpressions = 0;
        LaterExpressions &operator+=(const LaterExpressions &other);
        bool exceeds(const LaterExpressions &other) const;
    };

    QList<SchemaObject> readSchema() const;
    QStringList closedDefinitions(const QList<SchemaObject> &schema) const;
    LaterExpressions laterExpressionsOf(const SchemaObject &table);
    // The statistics rows that name a closed table or one of its indexes,
    // each with the closed table it names.
    QList<std::pair<QByteArray, QString>> closedStatistics() const;
    void readNames(const QList<SchemaObject> &schema);
    bool plantsExpressions(const SchemaObject &index) const;
    QString closedOwnerOf(const QString &foldedTable, const QString &foldedIndex) const;

    Rows _rows;
    QSet<QString> _closedTables;
    QHash<QString, QString> _closedIndexes;       // folded index name -> closed table
    QStringList _closedDefinitions;                 // as read before the script
    QList<std::pair<QByteArray, QString>> _closedStatistics;
    QHash<QString, QString> _namedTables;           // folded table -> closed table naming it
    QHash<QString, QString> _namedColumns;          // folded "table\ncolumn" -> closed table
    // The state after the statement before.
    QHash<QString, LaterExpressions> _tables;       // folded table -> its expressions
    LaterExpressions _total;
    QSet<QString> _indexes;                         // folded names
    QHash<QString, LaterExpressions> _bySql;        // definitions already read
};
