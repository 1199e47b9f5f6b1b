#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/utils/app_error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An entry such as "title|TEXT|1||0" means a TEXT column that is NOT NULL, has no default and is
// outside the primary key. The last field is the 1-based position in the key, so in table_rows
// table_id has 1 and row_index has 2.
struct ExpectedTable {
    const char *name;
    // One entry per column in table order: "name|type|notnull|default|pk".
    QStringList columns;
};

// PRAGMA table_info of every table of version 25.
const QList<ExpectedTable> &expectedTables()
{
    // Defaults are written as SQL text: '' between the bars is an empty-string default, while
    // nothing between them means no default. The order of the columns matters, but the order of
    // the tables does not, since their names are sorted before they are compared. Being static,
    // the list is built once and the returned reference stays valid.
    static const QList<ExpectedTable> tables = {
        {"_schema_meta", {"key|TEXT|0||1", "value|TEXT|1||0"}},
        {"medical_types",
         {"id|INTEGER|0||1", "type|TEXT|1||0", "sort|INTEGER|1||0", "parent_id|INTEGER|0||0",
          "inherit_forms_from_parent|INTEGER|1|0|0"}},
        {"administration",
         {"id|INTEGER|0||1", "title|TEXT|1||0", "parent_id|INTEGER|0||0", "medical_type|INTEGER|1||0",
          "country|INTEGER|1|0|0", "sort|INTEGER|1||0", "orvanta_1_id|TEXT|1|''|0"}},
        {"forms",
         {"id|INTEGER|0||1", "form_name|TEXT|1||0", "title|TEXT|1||0", "sort|INTEGER|1||0",
          "calculated|INTEGER|1|0|0", "content_hash|TEXT|0||0"}},
        {"form_tables",
         {"id|INTEGER|0||1", "form_id|INTEGER|1||0", "table_name|TEXT|1||0", "title|TEXT|1||0",
          "fixed_columns|INTEGER|1|0|0", "fixed_rows|INTEGER|1|0|0", "float_type|INTEGER|1|0|0", "scan|INTEGER|1|0|0"}},
        {"table_rows",
         {"table_id|INTEGER|1||1", "row_index|INTEGER|1||2", "height|REAL|1|0|0", "is_custom|INTEGER|1|0|0",
          "custom_type|TEXT|1|''|0", "comment|TEXT|1|''|0"}},
        {"table_columns",
         {"table_id|INTEGER|1||1", "col_index|INTEGER|1||2", "width|REAL|1|0|0", "is_custom|INTEGER|1|0|0",
          "custom_type|TEXT|1|''|0", "comment|TEXT|1|''|0"}},
        {"table_titles",
         {"table_id|INTEGER|1||1", "row_index|INTEGER|1||2", "col_index|INTEGER|1||3", "merge_to_row|INTEGER|1||0",
          "merge_to_col|INTEGER|1||0", "font_name|TEXT|1|''|0", "font_size|INTEGER|1|10|0", "font_bold|INTEGER|1|0|0",
          "font_italic|INTEGER|1|0|0", "align_vertical|TEXT|1|'T'|0", "align_horizontal|TEXT|1|'L'|0",
          "orientation|INTEGER|1|0|0", "indent|INTEGER|1|0|0", "text|TEXT|1|''|0"}},
        {"medical_type_forms", {"type_id|INTEGER|1||1", "form_id|INTEGER|1||2"}},
        {"controls",
         {"id|INTEGER|0||1", "form_name|TEXT|0||0", "table_name|TEXT|0||0", "left_expression|TEXT|1|''|0",
          "right_expression|TEXT|1|''|0", "relation|TEXT|1||0", "cycl|TEXT|1|''|0", "comment|TEXT|1|''|0",
          "origin|TEXT|1|'main'|0", "user_name|TEXT|0||0"}},
        {"sub_reports", {"id|INTEGER|0||1", "title|TEXT|1||0", "deleted|INTEGER|1|0|0", "sort|INTEGER|1|0|0"}},
        {"summary_reports",
         {"id|INTEGER|0||1", "title|TEXT|1||0", "include_administration|TEXT|1|'[]'|0", "sort|INTEGER|1|0|0",
          "need_recalc|INTEGER|1|1|0", "date_recalc|INTEGER|0||0", "date_update|INTEGER|1||0",
          "orvanta_1_id|TEXT|1|''|0", "use_for_calculated_forms|INTEGER|1|0|0"}},
        {"calculation_conditions",
         {"id|INTEGER|0||1", "table_id|INTEGER|1||0", "row_index|INTEGER|1||0", "column_index|INTEGER|1||0",
          "calc_type|TEXT|1||0", "formula|TEXT|1|''|0", "condition_text|TEXT|1|''|0", "koeff|INTEGER|1|1|0",
          "country|INTEGER|1|0|0", "types|TEXT|1|'*'|0", "average|INTEGER|1|0|0"}},
        {"indicators", {"id|INTEGER|0||1", "title|TEXT|1||0", "parent_id|INTEGER|0||0", "sort|INTEGER|1||0"}},
        {"indicators_titles",
         {"id|INTEGER|0||1", "indicators_id|INTEGER|1||0", "type|TEXT|1||0", "axis_index|INTEGER|1||0",
          "title|TEXT|1|''|0", "size|INTEGER|1|80|0"}},
        {"indicators_formulas",
         {"id|INTEGER|0||1", "indicators_id|INTEGER|1||0", "row|INTEGER|1||0", "column|INTEGER|1||0",
          "formula|TEXT|0||0"}},
        {"users",
         {"id|INTEGER|0||1", "login|TEXT|1||0", "password_hash|TEXT|0||0", "password_salt|TEXT|0||0",
          "user_type|TEXT|1||0", "deleted|INTEGER|1|0|0"}},
        {"user_administration", {"user_id|INTEGER|1||1", "administration_id|INTEGER|1||2"}},
        {"user_sessions",
         {"user_id|INTEGER|0||1", "year|INTEGER|1||0", "active_database_path|TEXT|1||0",
          "active_sub_report_id|INTEGER|0||0", "updated_at|TEXT|1||0"}},
        {"refresh_tokens",
         {"id|INTEGER|0||1", "user_id|INTEGER|0||0", "token_hash|TEXT|1||0", "expires_at|TEXT|1||0",
          "revoked|INTEGER|1|0|0", "created_at|TEXT|1||0", "is_service_manager|INTEGER|1|0|0"}},
        {"user_settings", {"user_id|INTEGER|0||1", "ui_json|TEXT|1||0", "updated_at|TEXT|1||0"}},
        {"user_summary_reports", {"user_id|INTEGER|1||1", "summary_report_id|INTEGER|1||2"}},
    };
    return tables;
}

QStringList tableInfo(LocalDatabase &db, const QString &table)
{
    QStringList columns;
    for (const SqlRow &row : db.rawQuery(QStringLiteral("PRAGMA table_info('%1')").arg(table))) {
        columns << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(row.toString("name"), row.toString("type"))
                       .arg(row.toInt("notnull"))
                       .arg(row.toString("dflt_value"))
                       .arg(row.toInt("pk"));
    }
    return columns;
}

// The type is the word SQLite stores in sqlite_master, here "table" or "index". Names beginning
// with sqlite_ are left out because SQLite creates those itself, for example the automatic indexes
// behind composite primary keys. The result is in byte order, which for these lower-case ASCII
// names agrees with the QStringList::sort() the tests apply to their own lists.
QStringList names(LocalDatabase &db, const char *type)
{
    QStringList result;
    for (const SqlRow &row : db.rawQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name"),
             {QString::fromLatin1(type)}))
        result << row.toString("name");
    return result;
}

// _dir is declared before _db and so is destroyed after it, and TearDown closes the database while
// its directory still exists.
class MainDatabaseSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        _db = SqliteLocalDatabaseFactory(_dir.filePath("main.db")).open();
    }
    void TearDown() override { _db->close(); }

    QTemporaryDir _dir;
    std::shared_ptr<LocalDatabase> _db;
};

// The loop finds missing or altered tables, and the comparison of names at the end finds a table
// that exists in the file but not in the list. Both are needed, since the loop looks only at
// tables it knows.
TEST_F(MainDatabaseSchemaTest, NewFileHasTheTablesAndColumnsOfVersion25)
{
    EXPECT_EQ(_db->rawQuery("PRAGMA user_version").value(0).value(0).toInt(), 25);
    QStringList expectedNames;
    for (const ExpectedTable &table : expectedTables()) {
        expectedNames << QString::fromLatin1(table.name);
        EXPECT_EQ(tableInfo(*_db, QString::fromLatin1(table.name)), table.columns) << table.name;
    }
    expectedNames.sort();
    EXPECT_EQ(expectedNames.size(), 22);
    EXPECT_EQ(names(*_db, "table"), expectedNames);
}

// The comparison covers the full list, so an added index fails just as a missing one does. Only
// names are checked here; what a unique index enforces has to be shown by inserts.
TEST_F(MainDatabaseSchemaTest, NewFileHasEveryNamedIndex)
{
    QStringList expected = {
        "idx_medical_types_parent_sort", "idx_administration_parent_sort", "idx_forms_form_name",
        "idx_form_tables_form_id", "idx_form_tables_form_id_table_name", "idx_medical_type_forms_form_id",
        "idx_controls_form_table", "idx_sub_reports_title_active", "idx_calculation_conditions_table",
        "idx_indicators_parent_sort", "idx_indicators_titles_methodology", "idx_indicators_formulas_methodology",
        "idx_users_login_active", "idx_refresh_tokens_user",
    };
    expected.sort();
    EXPECT_EQ(names(*_db, "index"), expected);
}

TEST_F(MainDatabaseSchemaTest, UniqueIndexesHoldTheirRules)
{
    LocalDatabase &db = *_db;
    db.execute("INSERT INTO forms (form_name, title, sort) VALUES ('F1', 'a', 1)");
    // Title and sort differ from the first row, so the refusal rests on form_name alone.
    EXPECT_THROW(db.execute("INSERT INTO forms (form_name, title, sort) VALUES ('F1', 'b', 2)"), AppError);
    const qint64 formId = db.rawQuery("SELECT id FROM forms").value(0).toInt("id");
    db.execute("INSERT INTO form_tables (form_id, table_name, title) VALUES (?, 'T', 't')", {formId});
    // Same form and same table name with another title: the pair of form_id and table_name must be
    // unique.
    EXPECT_THROW(db.execute("INSERT INTO form_tables (form_id, table_name, title) VALUES (?, 'T', 'u')", {formId}),
                 AppError);

    // Report levels and logins: unique among rows not deleted; logins
    // without regard to case.
    db.execute("INSERT INTO sub_reports (title, deleted) VALUES ('L', 1)");
    // Accepted, because the only other 'L' is marked deleted. The next insert meets this live 'L'
    // and must fail.
    db.execute("INSERT INTO sub_reports (title) VALUES ('L')");
    EXPECT_THROW(db.execute("INSERT INTO sub_reports (title) VALUES ('L')"), AppError);
    db.execute("INSERT INTO users (login, user_type, deleted) VALUES ('Ivan', 'user', 1)");
    // The deleted 'Ivan' does not block this login, but from here on 'ivan' is live and 'IVAN'
    // collides with it.
    db.execute("INSERT INTO users (login, user_type) VALUES ('ivan', 'user')");
    EXPECT_THROW(db.execute("INSERT INTO users (login, user_type) VALUES ('IVAN', 'supervisor')"), AppError);
    // No other row has this login, so the refusal has to come from the user_type value.
    EXPECT_THROW(db.execute("INSERT INTO users (login, user_type) VALUES ('other', 'admin')"), AppError);
}

// Puts one row into each dependent table. Rows, columns, titles and conditions hang on the form
// table, which hangs on the form, so the delete has to pass through two levels. The link in
// medical_type_forms hangs on the form directly.
TEST_F(MainDatabaseSchemaTest, DeletingAFormCascadesToItsStructure)
{
    LocalDatabase &db = *_db;
    const qint64 form = db.rawInsert("INSERT INTO forms (form_name, title, sort) VALUES ('F', 'f', 1)");
    const qint64 table = db.rawInsert("INSERT INTO form_tables (form_id, table_name, title) VALUES (?, 'T', 't')", {form});
    db.execute("INSERT INTO table_rows (table_id, row_index) VALUES (?, 1)", {table});
    db.execute("INSERT INTO table_columns (table_id, col_index) VALUES (?, 1)", {table});
    db.execute("INSERT INTO table_titles (table_id, row_index, col_index, merge_to_row, merge_to_col) VALUES (?, 1, 1, 1, 2)",
               {table});
    db.execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type) VALUES (?, 1, 1, 'sum')",
               {table});
    // The type is needed only as the other end of the link; deleting the form must remove the
    // link, and the type itself is not checked.
    const qint64 type = db.rawInsert("INSERT INTO medical_types (type, sort) VALUES ('root', 1)");
    db.execute("INSERT INTO medical_type_forms (type_id, form_id) VALUES (?, ?)", {type, form});

    // SQLite's change count leaves out rows removed by a cascade, so the result is 1 although six
    // dependent rows go as well.
    EXPECT_EQ(db.rawDelete("DELETE FROM forms WHERE id = ?", {form}), 1);
    for (const char *t : {"form_tables", "table_rows", "table_columns", "table_titles", "calculation_conditions",
                          "medical_type_forms"})
        EXPECT_EQ(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(t)).value(0).toInt("n"), 0) << t;
}

TEST_F(MainDatabaseSchemaTest, DeletingATreeNodeDeletesItsSubtree)
{
    LocalDatabase &db = *_db;
    struct Tree {
        const char *table;
        const char *insertRoot;
        const char *insertChild;
    };
    // The root statement names no parent_id, which leaves it NULL; the placeholder in the child
    // statement takes the parent's id. One child statement therefore serves for both the second
    // and the third level.
    const Tree trees[] = {
        {"medical_types", "INSERT INTO medical_types (type, sort) VALUES ('a', 1)",
         "INSERT INTO medical_types (type, sort, parent_id) VALUES ('b', 1, ?)"},
        {"administration", "INSERT INTO administration (title, medical_type, sort) VALUES ('a', 0, 1)",
         "INSERT INTO administration (title, medical_type, sort, parent_id) VALUES ('b', 0, 1, ?)"},
        {"indicators", "INSERT INTO indicators (title, sort) VALUES ('a', 1)",
         "INSERT INTO indicators (title, sort, parent_id) VALUES ('b', 1, ?)"},
    };
    for (const Tree &tree : trees) {
        const qint64 root = db.rawInsert(tree.insertRoot);
        const qint64 child = db.rawInsert(tree.insertChild, {root});
        // This row hangs on the child, not on the root. A cascade that stopped after one level
        // would leave it behind, and the count below would be 1.
        db.rawInsert(tree.insertChild, {child});
        db.rawDelete(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tree.table), {root});
        // The whole table is counted, so the check also relies on a new file having no rows of its
        // own in these three tables.
        EXPECT_EQ(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(tree.table)).value(0).toInt("n"), 0)
            << tree.table;
    }
}

TEST_F(MainDatabaseSchemaTest, DeletingAUserCascadesToItsRows)
{
    LocalDatabase &db = *_db;
    const qint64 user = db.rawInsert("INSERT INTO users (login, user_type) VALUES ('u', 'user')");
    // The node and the report give the link rows existing ids to point at, so that only the
    // deletion of the user is being tested.
    const qint64 node = db.rawInsert("INSERT INTO administration (title, medical_type, sort) VALUES ('a', 0, 1)");
    const qint64 report = db.rawInsert("INSERT INTO summary_reports (title, date_update) VALUES ('s', 0)");
    // INSERT without a column list fills the columns in table order. If a column is added to one
    // of these tables, the statement fails until a value is added here too.
    db.execute("INSERT INTO user_administration VALUES (?, ?)", {user, node});
    db.execute("INSERT INTO user_sessions VALUES (?, 2025, '/db', NULL, 'now')", {user});
    db.execute("INSERT INTO refresh_tokens (user_id, token_hash, expires_at, created_at) VALUES (?, 'h', 'e', 'c')",
               {user});
    db.execute("INSERT INTO user_settings VALUES (?, '{}', 'now')", {user});
    db.execute("INSERT INTO user_summary_reports VALUES (?, ?)", {user, report});

    // user_id in refresh_tokens may be NULL, so a rule that merely cleared it would be possible
    // there. The zero count demands that the token row itself is deleted.
    db.rawDelete("DELETE FROM users WHERE id = ?", {user});
    for (const char *t : {"user_administration", "user_sessions", "refresh_tokens", "user_settings",
                          "user_summary_reports"})
        EXPECT_EQ(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(t)).value(0).toInt("n"), 0) << t;
}

} // namespace
