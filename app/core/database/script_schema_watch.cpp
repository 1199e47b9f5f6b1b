/*
 * Compares a database's schema and planner statistics with a snapshot taken at construction, and
 * reports a change to a closed table or an added expression that runs later. The constructor
 * records the closed tables' definitions and statistics, the names they refer to and the
 * expression counts of the tables. check() reads the schema again and compares; once the schema
 * part passes, its counts and index names become the next baseline, while the closed definitions
 * and statistics stay as first read. Definitions are cut into tokens first, so a keyword inside a
 * string, comment or quoted name does not count.
 */
#include "core/database/script_schema_watch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// One token of a definition as the engine's tokenizer cuts it; only what
// tells keywords, names and values apart matters here.
struct Token {
    // A word may be a keyword or a bare name, while a quoted name is never taken for a keyword.
    // Blanks and comments yield no token.
    enum class Kind { word, quoted, string, number, blob, variable, symbol };
    Kind kind;
    QStringView text; // a quoted name or a string without its quotes (doubled quotes left)
};

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u'\v';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The engine counts every character beyond ASCII as part of a name.
bool startsName(char16_t c)
{
    return isAsciiLetter(c) || c == u'_' || c >= 0x80;
}

bool continuesName(char16_t c)
{
    return startsName(c) || isDigit(c) || c == u'$';
}

// Goes through the text once, and each branch consumes at least one character, so the loop ends
// even on text that is not valid SQL. The tokens are views into sql, which must outlive the list.
QList<Token> tokenize(QStringView sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Past the end this gives 0, which matches none of the characters tested, so looking one
    // character ahead needs no bounds check of its own.
    const auto at = [&](qsizetype k) { return k < n ? sql[k].unicode() : char16_t(0); };
    // The end of a quoted run opened at `open` by `quote`; doubled quotes
    // stay inside (none for brackets).
    const auto quotedEnd = [&](qsizetype open, char16_t quote, bool doubling) {
        qsizetype k = open + 1;
        while (k < n) {
            if (at(k) == quote) {
                // In 'it''s' the pair at offsets 3 and 4 is stepped over, and the string ends at
                // the quote at offset 6.
                if (doubling && at(k + 1) == quote) {
                    k += 2;
                    continue;
                }
                return k;
            }
            ++k;
        }
        // An unclosed quote runs to the end of the text. The caller's slice stays in range, and
        // its next position, n + 1, ends the main loop.
        return n;
    };
    while (i < n) {
        const char16_t c = at(i);
        if (isSpace(c)) {
            ++i;
        } else if (c == u'-' && at(i + 1) == u'-') {
            while (i < n && at(i) != u'\n')
                ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(at(i) == u'*' && at(i + 1) == u'/'))
                ++i;
            // An unclosed comment leaves i at n, and the minimum keeps it there.
            i = std::min(n, i + 2);
        } else if ((c == u'x' || c == u'X') && at(i + 1) == u'\'') {
            // This branch comes before the one for names because x can also start a name: x'53'
            // has to become one blob, not a word followed by a string.
            const qsizetype end = quotedEnd(i + 1, u'\'', false);
            tokens.append({Token::Kind::blob, sql.sliced(i + 2, end - i - 2)});
            i = end + 1;
        } else if (c == u'\'') {
            const qsizetype end = quotedEnd(i, u'\'', true);
            tokens.append({Token::Kind::string, sql.sliced(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == u'"' || c == u'`') {
            const qsizetype end = quotedEnd(i, c, true);
            tokens.append({Token::Kind::quoted, sql.sliced(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == u'[') {
            const qsizetype end = quotedEnd(i, u']', false);
            tokens.append({Token::Kind::quoted, sql.sliced(i + 1, end - i - 1)});
            i = end + 1;
        } else if (isDigit(c) || (c == u'.' && isDigit(at(i + 1)))) {
            const qsizetype start = i;
            while (i < n) {
                const char16_t d = at(i);
                const bool hex = i - start > 1 && (at(start + 1) == u'x' || at(start + 1) == u'X');
                // A sign belongs to the number only after an exponent: 1e-5 is one token, but in
                // 0x1e-5 the e is a hex digit, so the number ends at 0x1e and the minus becomes a
                // symbol. Reading i - 1 is in range, because the first character of a number is a
                // digit or a dot, never a sign.
                if ((d == u'+' || d == u'-') && (at(i - 1) == u'e' || at(i - 1) == u'E') && !hex)
                    ++i;
                else if (continuesName(d) || d == u'.')
                    ++i;
                else
                    break;
            }
            tokens.append({Token::Kind::number, sql.sliced(start, i - start)});
        } else if (startsName(c)) {
            const qsizetype start = i;
            while (i < n && continuesName(at(i)))
                ++i;
            tokens.append({Token::Kind::word, sql.sliced(start, i - start)});
        } else if (c == u'?' || c == u':' || c == u'@' || c == u'$' || c == u'#') {
            const qsizetype start = i++;
            while (i < n && continuesName(at(i)))
                ++i;
            tokens.append({Token::Kind::variable, sql.sliced(start, i - start)});
        } else {
            // A symbol is one character long, so >= gives two tokens. That is enough here, as only
            // single parentheses and signs are looked for.
            tokens.append({Token::Kind::symbol, sql.sliced(i, 1)});
            ++i;
        }
    }
    return tokens;
}

// A keyword as the engine reads it: ASCII letters, case aside. A name that
// only folds to the keyword under Unicode rules is a name.
bool isKeyword(const Token &token, const char *keyword)
{
    if (token.kind != Token::Kind::word)
        return false;
    // The keyword must be passed in capitals, because only the token's letters are raised: check
    // matches "CHECK", but nothing would match "check".
    const qsizetype length = qsizetype(std::strlen(keyword));
    if (token.text.size() != length)
        return false;
    for (qsizetype k = 0; k < length; ++k) {
        char16_t c = token.text[k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(keyword[k]))
            return false;
    }
    return true;
}

bool isSymbol(const Token &token, char16_t symbol)
{
    // The kind is tested first; a symbol token has exactly one character, so text[0] exists.
    return token.kind == Token::Kind::symbol && token.text[0] == symbol;
}

// The name a token stands for, quotes undone.
QString nameOf(const Token &token)
{
    QString name = token.text.toString();
    if (token.kind == Token::Kind::quoted || token.kind == Token::Kind::string) {
        name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        name.replace(QStringLiteral("``"), QStringLiteral("`"));
        name.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return name;
}

// Words a DEFAULT may use and still be a plain value.
bool isValueWord(const Token &token)
{
    for (const char *word : {"NULL", "TRUE", "FALSE", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"})
        if (isKeyword(token, word))
            return true;
    return false;
}

QString text(sqlite3_stmt *stmt, int column)
{
    // The value is fetched before its length, so that the byte count belongs to the UTF-16 form:
    // 10 bytes make 5 code units. An SQL NULL becomes a null QString.
    const auto *value = static_cast<const char16_t *>(sqlite3_column_text16(stmt, column));
    return value ? QString::fromUtf16(value, sqlite3_column_bytes16(stmt, column) / int(sizeof(char16_t))) : QString();
}

QByteArray rowBytes(sqlite3_stmt *stmt)
{
    // Writes each value as its type digit, byte length, a colon and the bytes, so that
    // neighbouring values cannot run together and look equal. The text ab, of SQLite type 3,
    // becomes 32:ab, and a NULL, of type 5, becomes 50: with nothing after it.
    QByteArray bytes;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // The type is read before the value is fetched as a blob, since SQLite leaves the reported
        // type undefined after a conversion.
        const int type = sqlite3_column_type(stmt, c);
        bytes += char('0' + type);
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, c));
        const int size = sqlite3_column_bytes(stmt, c);
        bytes += QByteArray::number(size) + ':';
        if (blob)
            bytes += QByteArray(blob, size);
    }
    return bytes;
}

// The first row of either list that the other lacks (the lists differ).
template<typename List>
typename List::value_type firstNotIn(const List &now, const List &before)
{
    for (const auto &row : now)
        if (!before.contains(row))
            return row;
    for (const auto &row : before)
        if (!now.contains(row))
            return row;
    // Reached when both lists hold the same rows in a different order or number, such as a, a
    // against a. Two empty lists would have no row to return, so callers compare the lists before
    // calling.
    return now.isEmpty() ? before.first() : now.first();
}

QString columnKey(const QString &table, const QString &column)
{
    // The separator keeps table ab with column c apart from table a with column bc.
    return table + QLatin1Char('\n') + column;
}

} // namespace

ScriptSchemaWatch::LaterExpressions &ScriptSchemaWatch::LaterExpressions::operator+=(const LaterExpressions &other)
{
    checks += other.checks;
    generatedColumns += other.generatedColumns;
    defaultExpressions += other.defaultExpressions;
    return *this;
}

// One larger count is enough, even if another has shrunk: 1 default expression and no checks
// exceeds 3 checks and no defaults. Two sets of counts can therefore each exceed the other.
bool ScriptSchemaWatch::LaterExpressions::exceeds(const LaterExpressions &other) const
{
    return checks > other.checks || generatedColumns > other.generatedColumns
        || defaultExpressions > other.defaultExpressions;
}

// Only A to Z are folded, as SQLite ignores case in identifiers for ASCII letters alone. Unicode
// lowering would merge names the engine keeps apart, such as Ä and ä.
QString ScriptSchemaWatch::foldedName(QStringView name)
{
    QString folded = name.toString();
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() - u'A' + u'a'));
    return folded;
}

// The order of the steps matters. The closed names are folded first because the later steps look
// them up in that form, and the closed indexes are collected before closedStatistics(), which
// finds the owner of a row through them.
ScriptSchemaWatch::ScriptSchemaWatch(Rows rows, const QSet<QString> &closedTables) : _rows(std::move(rows))
{
    for (const QString &table : closedTables)
        _closedTables.insert(foldedName(table));
    const QList<SchemaObject> schema = readSchema();
    for (const SchemaObject &object : schema) {
        const QString table = foldedName(object.table);
        if (object.type == QLatin1String("index") && _closedTables.contains(table))
            _closedIndexes.insert(foldedName(object.name), object.table);
    }
    _closedDefinitions = closedDefinitions(schema);
    _closedStatistics = closedStatistics();
    readNames(schema);
    for (const SchemaObject &object : schema) {
        if (object.type == QLatin1String("table")) {
            const LaterExpressions found = laterExpressionsOf(object);
            _tables.insert(foldedName(object.name), found);
            _total += found;
        } else if (object.type == QLatin1String("index")) {
            _indexes.insert(foldedName(object.name));
        }
    }
}

QList<ScriptSchemaWatch::SchemaObject> ScriptSchemaWatch::readSchema() const
{
    QList<SchemaObject> schema;
    // The fixed order makes two readings of an unchanged schema equal as lists. The sql column is
    // null for the indexes SQLite creates itself for UNIQUE and PRIMARY KEY, and hasSql records
    // that.
    _rows("SELECT type, name, tbl_name, sql FROM main.sqlite_master ORDER BY type, name", {}, [&](sqlite3_stmt *stmt) {
        schema.append({text(stmt, 0), text(stmt, 1), text(stmt, 2), text(stmt, 3),
                       sqlite3_column_type(stmt, 3) != SQLITE_NULL});
    });
    return schema;
}

QStringList ScriptSchemaWatch::closedDefinitions(const QList<SchemaObject> &schema) const
{
    QStringList rows;
    for (const SchemaObject &object : schema) {
        // The engine makes the counters' table itself, with the first key it counts.
        if (foldedName(object.name) == QLatin1String("sqlite_sequence"))
            continue;
        // Indexes and triggers carry their table in tbl_name, so they are covered along with the
        // table itself. The parts are joined as type, name, table and SQL, and check() relies on
        // that order to cut the table out again.
        if (_closedTables.contains(foldedName(object.table)) || _closedTables.contains(foldedName(object.name)))
            rows << object.type + QLatin1Char('\n') + object.name + QLatin1Char('\n') + object.table
                        + QLatin1Char('\n') + (object.hasSql ? object.sql : QStringLiteral("-"));
    }
    return rows;
}

// Collects the tables and columns that closed tables refer to through foreign keys and triggers,
// so that closedTableNaming() is a plain lookup. It needs _closedTables to be filled already.
void ScriptSchemaWatch::readNames(const QList<SchemaObject> &schema)
{
    QSet<QString> tables;
    for (const SchemaObject &object : schema)
        if (object.type == QLatin1String("table"))
            tables.insert(foldedName(object.name));
    const auto nameTable = [&](const QString &table, const QString &closed) {
        // Inserting into the hash would replace an earlier entry; the test keeps the first closed
        // table found as the one reported.
        if (!_namedTables.contains(table))
            _namedTables.insert(table, closed);
    };
    const auto nameColumn = [&](const QString &table, const QString &column, const QString &closed) {
        const QString key = columnKey(table, column);
        if (!_namedColumns.contains(key))
            _namedColumns.insert(key, closed);
    };
    for (const SchemaObject &object : schema) {
        if (!_closedTables.contains(foldedName(object.table)))
            continue;
        if (object.type == QLatin1String("table")) {
            // A key without columns names the parent's primary key.
            _rows("SELECT \"table\", \"to\" FROM pragma_foreign_key_list(?, 'main')", {object.name},
                  [&](sqlite3_stmt *stmt) {
                const QString parent = foldedName(text(stmt, 0));
                nameTable(parent, object.name);
                if (sqlite3_column_type(stmt, 1) != SQLITE_NULL) {
                    nameColumn(parent, foldedName(text(stmt, 1)), object.name);
                    // Leaves only the callback for this row; the remaining foreign keys of the
                    // table are still visited.
                    return;
                }
                // Reached for REFERENCES parent without a column list. In table_info pk is 1 for
                // the first key column, 2 for the second and 0 for a column outside the key, so a
                // composite key has all its columns recorded.
                _rows("SELECT name FROM pragma_table_info(?, 'main') WHERE pk > 0", {text(stmt, 0)},
                      [&](sqlite3_stmt *key) { nameColumn(parent, foldedName(text(key, 0)), object.name); });
            });
        } else if (object.type == QLatin1String("trigger")) {
            // Whatever the body names may be a table or a column: every such
            // name of an existing table counts, with every name beside it.
            QStringList names;
            // Strings are collected too, because SQLite accepts a name in single quotes in places
            // where only an identifier fits.
            for (const Token &token : tokenize(object.sql))
                if (token.kind == Token::Kind::word || token.kind == Token::Kind::quoted
                    || token.kind == Token::Kind::string)
                    names << foldedName(nameOf(token));
            for (const QString &table : std::as_const(names)) {
                if (!tables.contains(table))
                    continue;
                nameTable(table, object.table);
                // If a trigger mentions t, a and b and only t is a table, the pairs t with t, t
                // with a and t with b are all stored. Which table a column really belongs to is
                // not worked out, so the result can hold more pairs than the trigger uses.
                for (const QString &column : std::as_const(names))
                    nameColumn(table, column, object.table);
            }
        }
    }
}

// An empty result means that no closed table names this one; a null pointer gives the same answer.
QString ScriptSchemaWatch::closedTableNaming(const char *table) const
{
    return table ? _namedTables.value(foldedName(QString::fromUtf8(table))) : QString();
}

// Both names are needed here, and a null for either gives the empty answer. They are folded and
// joined just as readNames() stored them, or the lookup would miss.
QString ScriptSchemaWatch::closedTableNaming(const char *table, const char *column) const
{
    if (!table || !column)
        return {};
    return _namedColumns.value(columnKey(foldedName(QString::fromUtf8(table)), foldedName(QString::fromUtf8(column))));
}

// Counts the CHECKs, generated columns and computed defaults in a table's definition. An object
// without SQL counts as having none.
ScriptSchemaWatch::LaterExpressions ScriptSchemaWatch::laterExpressionsOf(const SchemaObject &table)
{
    if (!table.hasSql)
        return {};
    // The counts depend on the text alone, so they are kept by it, and check() does not cut an
    // unchanged definition into tokens again.
    if (const auto it = _bySql.constFind(table.sql); it != _bySql.constEnd())
        return *it;
    // Outside quotes CHECK, AS and DEFAULT are keywords only: no name can
    // be spelt with them bare. "AS (" opens a generated column (a CAST's
    // AS is followed by a type, never a parenthesis), "DEFAULT (" an
    // expression, unless all it holds are values and operators.
    LaterExpressions found;
    const QList<Token> tokens = tokenize(table.sql);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (isKeyword(token, "CHECK")) {
            ++found.checks;
        } else if (isKeyword(token, "AS") && i + 1 < tokens.size() && isSymbol(tokens[i + 1], u'(')) {
            ++found.generatedColumns;
        } else if (isKeyword(token, "DEFAULT") && !(i > 0 && isKeyword(tokens[i - 1], "SET"))) {
            // A DEFAULT that follows SET is a foreign key action, as in ON DELETE SET DEFAULT, and
            // was passed over above because no value comes after it.
            qsizetype k = i + 1;
            if (k < tokens.size() && (isSymbol(tokens[k], u'+') || isSymbol(tokens[k], u'-')))
                ++k;
            // A default without a parenthesis, such as DEFAULT 5 or DEFAULT -1, is a literal and
            // adds nothing to the count.
            if (k >= tokens.size() || !isSymbol(tokens[k], u'('))
                continue;
            int depth = 0;
            bool plain = true;
            // For DEFAULT (1 + (2)) the depth goes 1, 2, 1, 0 and the default stays plain; for
            // DEFAULT (abs(1)) the word abs makes it an expression, counted once. The depth drops
            // inside the condition, so a parenthesis that closes an inner level goes on to the
            // kind tests, which a symbol does not meet. The outer index is not moved, so these
            // tokens are also visited by the main loop.
            for (; k < tokens.size(); ++k) {
                const Token &inner = tokens[k];
                if (isSymbol(inner, u'('))
                    ++depth;
                else if (isSymbol(inner, u')') && --depth == 0)
                    break;
                else if ((inner.kind == Token::Kind::word && !isValueWord(inner)) || inner.kind == Token::Kind::quoted
                         || inner.kind == Token::Kind::variable)
                    plain = false;
            }
            if (!plain)
                ++found.defaultExpressions;
        }
    }
    _bySql.insert(table.sql, found);
    return found;
}

// An index holds an expression in two ways, by a WHERE clause that makes it partial or by an
// indexed term that is not a column. Either one is enough.
bool ScriptSchemaWatch::plantsExpressions(const SchemaObject &index) const
{
    bool planted = false;
    _rows("SELECT partial FROM pragma_index_list(?, 'main') WHERE name = ?", {index.table, index.name},
          [&](sqlite3_stmt *stmt) { planted = planted || sqlite3_column_int(stmt, 0) != 0; });
    // An indexed expression stands in the list as column -2.
    _rows("SELECT cid FROM pragma_index_xinfo(?, 'main') WHERE key = 1", {index.name},
          [&](sqlite3_stmt *stmt) { planted = planted || sqlite3_column_int(stmt, 0) == -2; });
    return planted;
}

// Finds the closed table that a statistics row concerns, or returns an empty string. Both
// arguments must be folded already, since they are compared with folded names.
QString ScriptSchemaWatch::closedOwnerOf(const QString &foldedTable, const QString &foldedIndex) const
{
    if (_closedTables.contains(foldedTable))
        return foldedTable;
    // The planner finds a statistics row's index by its name alone,
    // whatever table the row gives.
    if (const auto it = _closedIndexes.constFind(foldedIndex); it != _closedIndexes.constEnd())
        return *it;
    // For the primary key of a WITHOUT ROWID table SQLite writes the table's own name in the index
    // column, so that column may name a closed table directly.
    if (_closedTables.contains(foldedIndex))
        return foldedIndex;
    return {};
}

QList<std::pair<QByteArray, QString>> ScriptSchemaWatch::closedStatistics() const
{
    QStringList tables;
    // These tables exist only once something like ANALYZE has created them, so their presence is
    // looked up first; selecting from an absent one would fail.
    _rows("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name IN ('sqlite_stat1', 'sqlite_stat4') "
          "ORDER BY name",
          {}, [&](sqlite3_stmt *stmt) { tables << text(stmt, 0); });
    QList<std::pair<QByteArray, QString>> rows;
    for (const QString &table : std::as_const(tables)) {
        const QByteArray sql = "SELECT * FROM main." + table.toLatin1();
        _rows(sql.constData(), {}, [&](sqlite3_stmt *stmt) {
            // Both tables begin with the table name and the index name, so columns 0 and 1 serve
            // for either.
            const QString owner = closedOwnerOf(foldedName(text(stmt, 0)), foldedName(text(stmt, 1)));
            if (!owner.isEmpty())
                rows.append({table.toLatin1() + '\n' + rowBytes(stmt), owner});
        });
    }
    // Sorting makes the comparison in check() independent of the order in which the rows are
    // stored. Repeated rows are kept, so an added duplicate still shows as a difference.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The flags say what has to be read again; with both false the result is empty and no query runs.
// Closed definitions come first, then later expressions, then statistics, and the first breach
// ends the check. A breach in the schema part returns before the baseline is replaced.
ScriptSchemaWatch::Finding ScriptSchemaWatch::check(bool schemaChanged, bool statisticsWritten)
{
    if (schemaChanged) {
        const QList<SchemaObject> schema = readSchema();
        const QStringList definitions = closedDefinitions(schema);
        if (definitions != _closedDefinitions) {
            // The first definition that is new or gone names its table.
            const QString row = firstNotIn(definitions, _closedDefinitions);
            // Section 2 is the table: a row of index, idx_a, forms and its SQL, split by newlines,
            // gives forms.
            return {Breach::closedDefinition, row.section(QLatin1Char('\n'), 2, 2)};
        }
        QHash<QString, LaterExpressions> tables;
        LaterExpressions total;
        QSet<QString> indexes;
        // The pointers lead into schema, which is const and lives to the end of this block, so
        // they stay valid while used.
        QList<const SchemaObject *> newIndexes;
        for (const SchemaObject &object : schema) {
            const QString name = foldedName(object.name);
            if (object.type == QLatin1String("table")) {
                const LaterExpressions found = laterExpressionsOf(object);
                tables.insert(name, found);
                total += found;
            } else if (object.type == QLatin1String("index")) {
                indexes.insert(name);
                // An index without SQL comes from a UNIQUE or PRIMARY KEY constraint and has no
                // expression of its own to look for.
                if (!_indexes.contains(name) && object.hasSql)
                    newIndexes.append(&object);
            }
        }
        // A rename carries a table's expressions over to its new name: only
        // more of them in all is a new one.
        if (total.exceeds(_total)) {
            // Names the table that gained an expression. A table unknown to the baseline is
            // compared with zero counts, so a new table with one CHECK is found here. If t with 2
            // checks merely becomes u, the total stays at 2 and this loop is not reached.
            for (const SchemaObject &object : schema) {
                const QString name = foldedName(object.name);
                if (object.type == QLatin1String("table") && tables.value(name).exceeds(_tables.value(name)))
                    return {Breach::laterExpression, object.name};
            }
            return {Breach::laterExpression, QString()};
        }
        for (const SchemaObject *index : std::as_const(newIndexes))
            if (plantsExpressions(*index))
                return {Breach::laterExpression, index->table};
        // Reached only when the schema part found no breach, so permitted additions become the
        // baseline for the next call. The closed definitions need no update, as they were just
        // found equal.
        _tables = std::move(tables);
        _total = total;
        _indexes = std::move(indexes);
    }
    // A schema change calls for this as well, because dropping a table or an index makes SQLite
    // delete its statistics rows.
    if (schemaChanged || statisticsWritten) {
        const QList<std::pair<QByteArray, QString>> statistics = closedStatistics();
        if (statistics != _closedStatistics)
            return {Breach::closedStatistics, firstNotIn(statistics, _closedStatistics).second};
    }
    return {};
}
