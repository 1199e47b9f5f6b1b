/*
 * Checks which controls the validator accepts and the exact message it gives for the others. Each
 * case is a kind, two sides, a relation and a cycle; record() turns it into a ControlRecord, and
 * context() supplies the one form and table that references are resolved against. The remaining
 * tests call the static helpers for ranges and table names directly, with limits of their own.
 */
#include "features/form_controls/domain/control_validator.h"

#include <gtest/gtest.h>

namespace {

// Form Ф11 with table (1000): 4 header rows, 30 grid rows (26 data rows),
// 2 side-title columns, 12 grid columns.
ControlValidationContext context()
{
    ControlValidationContext ctx;
    // Forms are looked up by upper-case name. The id 7 only has to agree with the one used in the
    // table key below.
    ctx.formIdByUpperName.insert(QStringLiteral("Ф11"), 7);
    // The key holds the table name in parentheses, yet expressions with Т[1000] must find it too.
    // The layout reads side columns, header rows, grid columns, grid rows, so data rows run from 1
    // to 30 - 4 = 26 and columns up to 12.
    ctx.tableLayoutByFormIdAndTableName.insert(ControlValidationContext::tableKey(7, QStringLiteral("(1000)")),
                                               {2, 4, 12, 30});
    return ctx;
}

struct Case {
    const char *name;
    FormControlKind kind;
    const char *left;
    const char *relation;
    const char *right;
    const char *cycl;
    const char *error; // nullptr: passes
};

ControlRecord record(const Case &c)
{
    ControlRecord r;
    // An inter-form control has no form of its own, so its expressions must name one. For the
    // other two kinds the form comes from the record, and repeating it in an expression is an
    // error.
    if (c.kind != FormControlKind::interForm)
        r.formName = QStringLiteral("Ф11");
    // Only an intra-table control is bound to a table. An inter-table one leaves the field unset
    // and names its tables in the expressions.
    if (c.kind == FormControlKind::intraTable)
        r.tableName = QStringLiteral("(1000)");
    r.leftExpression = QString::fromUtf8(c.left);
    // The relation is passed on untrimmed, so that " >= " tests the validator's own trimming.
    r.relation = QString::fromUtf8(c.relation);
    r.rightExpression = QString::fromUtf8(c.right);
    r.cycl = QString::fromUtf8(c.cycl);
    return r;
}

} // namespace

TEST(ControlValidatorTest, CasesOfTheCheck)
{
    using K = FormControlKind;
    // The limits follow from context(): row 26 passes in the cycle and row 27 fails; column 2, the
    // last side column, passes while 1 and 13 fail. For ГР[2..13] the message names just the end
    // that is outside, 13. Empty list items and reversed ranges such as [5..3] are accepted.
    const Case cases[] = {
        {"relation trimmed", K::intraTable, "СТР1ГР3", " >= ", "СТР2ГР3", "", nullptr},
        {"unknown relation", K::intraTable, "СТР1ГР3", "=>", "СТР2ГР3", "", "Недопустимый знак сравнения: =>"},
        {"intra passes", K::intraTable, "СТР1ГР3", "=", "СТР2ГР3+СТР3ГР3", "", nullptr},
        {"row beyond", K::intraTable, "СТР27ГР3", "=", "СТР2ГР3", "", "Строка № 27 вне рабочей области таблицы"},
        {"last side column", K::intraTable, "СТР1ГР2", "=", "СТР2ГР3", "", nullptr},
        {"side column 1", K::intraTable, "СТР1ГР1", "=", "СТР2ГР3", "", "Графа № 1 вне рабочей области таблицы"},
        {"column range", K::intraTable, "СТР1ГР[2..13]", "=", "СТР2ГР3", "",
         "Графа № 13 вне рабочей области таблицы"},
        {"columns without rows", K::intraTable, "ГР3", "=", "СТР2ГР3", "",
         "Укажите строки (СТР…) в выражении или в поле «Цикл» — иначе ссылка на ячейки неполная"},
        {"rows in the cycle", K::intraTable, "ГР3", "=", "ГР4", "СТР[1..26]", nullptr},
        {"intra with form", K::intraTable, "Ф11Т[1000]СТР1ГР3", "=", "СТР2ГР3", "",
         "Во внутритабличном контроле не указывайте форму (Ф…) в выражении — форма задана выше"},
        {"intra with table", K::intraTable, "Т[1000]СТР1ГР3", "=", "СТР2ГР3", "",
         "Во внутритабличном контроле не указывайте таблицу Т[…] в выражении — таблица задана выше"},
        {"inter-table with form", K::interTable, "Ф11Т[1000]СТР1ГР3", "=", "Т[1000]СТР2ГР3", "",
         "В межтабличном контроле не указывайте форму (Ф…) в выражении — форма задана выше"},
        {"inter-form without form", K::interForm, "Т[1000]СТР1ГР3", "=", "Ф11Т[1000]СТР2ГР3", "",
         "Не задана форма Т[1000]СТР1ГР3"},
        {"absent form", K::interForm, "Ф99Т[1000]СТР1ГР3", "=", "Ф11Т[1000]СТР2ГР3", "", "Несуществующая форма Ф99"},
        {"parenthesised table read as brackets", K::interTable, "Т(1000)СТР1ГР3", "=", "Т(1000)СТР2ГР3", "",
         nullptr},
        {"absent table", K::interTable, "Т(2000)СТР1ГР3", "=", "Т[1000]СТР2ГР3", "",
         "Несуществующая таблица Ф11Т[2000]СТР1ГР3"},
        {"open parenthesis", K::intraTable, "(СТР1ГР3+СТР2ГР3", "=", "СТР2ГР3", "", "Нарушен баланс скобок"},
        {"closing parenthesis", K::intraTable, "СТР1ГР3)", "=", "СТР2ГР3", "", "Нарушен баланс скобок"},
        {"group checked", K::intraTable, "(СТР1ГР3+СТР2ГР3)*2", "=", "СТР3ГР3", "", nullptr},
        {"group with bad row", K::intraTable, "(СТР1ГР3+СТР40ГР3)*2", "=", "СТР3ГР3", "",
         "Строка № 40 вне рабочей области таблицы"},
        {"numbers", K::intraTable, "100", "=", "0.5", "", nullptr},
        {"text", K::intraTable, "abc", "=", "СТР1ГР3", "",
         "Ожидаются ссылки на таблицу или ячейки: Т[…], СТР… или ГР…"},
        {"X multiplies", K::intraTable, "СТР1ГР3 X 2", "=", "СТР2ГР3", "", nullptr},
        {"empty side", K::intraTable, "  ", "=", "СТР2ГР3", "", "Пустое выражение"},
        {"empty list item skipped", K::intraTable, "СТР[1,,3]ГР3", "=", "СТР2ГР3", "", nullptr},
        {"reversed range", K::intraTable, "СТР[5..3]ГР3", "=", "СТР2ГР3", "", nullptr},
    };
    // One validator serves all the cases, so each failure has to replace the message left by the
    // one before it.
    ControlValidator validator;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool ok = validator.validate(record(c), context(), c.kind);
        if (!c.error) {
            // When a case that should pass is refused, the validator's message is printed to show
            // the reason.
            EXPECT_TRUE(ok) << validator.lastError().value_or(QString()).toStdString();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(validator.lastError().value_or(QString()), QString::fromUtf8(c.error));
        }
    }
}

TEST(ControlValidatorTest, RangeCheckMessages)
{
    const QString rows = QStringLiteral("Строка");
    // A piece with dots whose end is not a number is reported as a bad range, a piece without dots
    // as a bad list.
    EXPECT_EQ(ControlValidator::checkRange(QStringLiteral("1..x"), 1, 26, rows), QStringLiteral("Ошибка в диапазоне Строка"));
    EXPECT_EQ(ControlValidator::checkRange(QStringLiteral("a"), 1, 26, rows), QStringLiteral("Ошибка в списке Строка"));
    // Called directly, checkRange quotes the whole piece and the limits: 2 lies below 3 and 15
    // above 12. An empty optional means that the text passed.
    EXPECT_EQ(ControlValidator::checkRange(QStringLiteral("2..15"), 3, 12, QStringLiteral("Графа")),
              QStringLiteral("Графа № 2..15 вне рабочей области таблицы (3..12)"));
    // Both ends lie within 3..12, and their order is not checked.
    EXPECT_EQ(ControlValidator::checkRange(QStringLiteral("5..3"), 3, 12, rows), std::nullopt);
    EXPECT_EQ(ControlValidator::checkRange(QStringLiteral(" "), 3, 12, rows), std::nullopt);
}

TEST(ControlValidatorTest, TableNameForLookup)
{
    // Spaces and both sorts of brackets are stripped and one pair of parentheses is put back, so
    // differently written names give the same lookup key. With nothing left inside, the result is
    // empty, not "()".
    EXPECT_EQ(ControlValidator::tableNameForDbLookup(QStringLiteral(" [(1000)] ")), QStringLiteral("(1000)"));
    EXPECT_EQ(ControlValidator::tableNameForDbLookup(QStringLiteral("1000")), QStringLiteral("(1000)"));
    EXPECT_EQ(ControlValidator::tableNameForDbLookup(QStringLiteral("()")), QString());
}
