/*
 * Checks the fixed texts and the bookkeeping of a request to the model: the system prompt per
 * mode, the prefix of the user prompt, the file dump, the glossary of rows and columns, and the
 * splitting of controls into batches. The prompt tests compare the modes with each other and count
 * lines, so a changed sentence or line break shows up here. The glossary tests depend on the order
 * of calls, because a label number comes from what was registered before it since the last
 * begin(). The batching test checks rules that hold for any split and does not fix one particular
 * split.
 */
#include "features/ai_review/domain/control_ai_axis_glossary.h"
#include "features/ai_review/domain/control_ai_prompt_texts.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using Mode = ControlAiReviewPromptMode;
using namespace ControlAiPromptTexts;

QString opening(const QString &prompt) { return prompt.section(QLatin1Char('\n'), 0, 0); }

// Indexes are zero-based and inclusive, so 1 to 37 skips the opening line. The number 37 also
// stands in the line counts and the empty-line check below and has to change with them when a rule
// line is added.
QString rulesBlock(const QString &prompt)
{
    // The rules are the 37 lines after the opening line in every mode.
    return prompt.section(QLatin1Char('\n'), 1, 37);
}

TEST(ControlAiSystemPrompt, ModesShareTheRulesAndDifferInOpeningSchemaAndClosing)
{
    const QString semantics = buildSystemPrompt(Mode::expressionSemantics);
    const QString gaps = buildSystemPrompt(Mode::coverageGaps);
    const QString full = buildSystemPrompt(Mode::full);
    // Shared form of the modes: exactly one line break at the end, the same start of the opening
    // line, rules closed by an empty line, and a schema that begins with the same lines.
    for (const QString &p : {semantics, gaps, full}) {
        EXPECT_TRUE(p.endsWith(QLatin1Char('\n')));
        EXPECT_FALSE(p.endsWith(QStringLiteral("\n\n")));
        EXPECT_TRUE(opening(p).startsWith(QStringLiteral("Ты помощник по орванта‑формам (Россия).")));
        EXPECT_TRUE(p.section(QLatin1Char('\n'), 1, 1).startsWith(QStringLiteral("Несколько шкал номеров — норма;")));
        EXPECT_TRUE(p.section(QLatin1Char('\n'), 37, 37).isEmpty()) << "the rules end with an empty line";
        EXPECT_TRUE(p.contains(QStringLiteral("Ответ только JSON. Схема:\n{\n  \"schemaVersion\": 1,\n")));
    }
    // The rules must be identical to the character, while the opening lines compared below must
    // differ.
    EXPECT_EQ(rulesBlock(semantics), rulesBlock(gaps));
    EXPECT_EQ(rulesBlock(semantics), rulesBlock(full));
    EXPECT_NE(opening(semantics), opening(gaps));
    EXPECT_NE(opening(gaps), opening(full));
    EXPECT_TRUE(opening(full).endsWith(QStringLiteral("Контроли: левая/правая часть, цикл, комментарий.")));

    // Line counts: opening + 37 rules + mode blocks + schema + closing.
    EXPECT_EQ(full.count(QLatin1Char('\n')), 1 + 37 + 22 + 38 + 1);
    // The prompt ends in a single line break, so counting breaks counts lines: 99 for the full
    // mode, 94 here and 67 for the semantics mode. The separate terms show which block has changed
    // when a count is off.
    EXPECT_EQ(gaps.count(QLatin1Char('\n')), 1 + 37 + 22 + 2 + 31 + 1);
    EXPECT_EQ(semantics.count(QLatin1Char('\n')), 1 + 37 + 2 + 26 + 1);
}

TEST(ControlAiSystemPrompt, ExpressionSemanticsNeverAsksForNewControls)
{
    const QString p = buildSystemPrompt(Mode::expressionSemantics);
    // Searches for the quoted key and the format heading, not for the bare name, because the
    // closing sentence of this mode mentions suggested_new_controls itself to forbid it.
    EXPECT_FALSE(p.contains(QStringLiteral("\"suggested_new_controls\"")));
    EXPECT_FALSE(p.contains(QStringLiteral("**Формат `suggested_new_controls`")));
    // The controls array is the last member of the schema in this mode, so its closing bracket has
    // no comma after it.
    EXPECT_TRUE(p.contains(QStringLiteral("      }\n    }\n  ]\n}\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("(агрегаты, шкалы, обход цикла, принадлежность слагаемых группе итога).\n\n"
                                          "Ответ только JSON.")));
    EXPECT_TRUE(p.endsWith(QStringLiteral("}\nТолько указанная схема, без suggested_new_controls. По одному controls на "
                                          "control_id; при сомнении — ok, []/null. Формы/таблицы только из ввода; "
                                          "операнды как в формуле: Ф…Т[…]СТР/ГР.\n")));
}

TEST(ControlAiSystemPrompt, CoverageGapsShowsAnEmptyReplacementList)
{
    const QString p = buildSystemPrompt(Mode::coverageGaps);
    // The list is shown as an empty array here, and the key of a replacement entry must not appear
    // anywhere. The full mode further down shows such an entry.
    EXPECT_TRUE(p.contains(QStringLiteral("      \"rationale\": \"<кратко по-русски>\",\n"
                                          "      \"field_replacements\": [],\n"
                                          "      \"suggested_fix\": {\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("\"from_operand\"")));
    EXPECT_TRUE(p.contains(QStringLiteral("\"suggested_new_controls\": [")));
    EXPECT_TRUE(p.contains(QStringLiteral("немного черновых **внутритабличных** контролей для дыр и явных рисков.\n\n"
                                          "Ответ только JSON.")));
    EXPECT_TRUE(p.endsWith(QStringLiteral("для intraTable — без Ф/Т[…] в выражениях.\n")));

    const QString full = buildSystemPrompt(Mode::full);
    EXPECT_TRUE(full.contains(QStringLiteral("\"from_operand\": \"<исходный фрагмент формулы>\"")));
    // In the full mode the answer line follows the text directly, whereas the other two modes have
    // an empty line between them.
    EXPECT_TRUE(full.contains(QStringLiteral("лучше пустой массив, чем некорректная формула).\nОтвет только JSON.")));
    EXPECT_FALSE(full.contains(QStringLiteral("(1) Краткая оценка")));
}

TEST(ControlAiPromptTexts, ContextHeaderHasThreeLines)
{
    // The dash is passed in as the application number and is copied unchanged. The header ends
    // without a line break, and the prefix adds its own.
    EXPECT_EQ(buildContextHeader(QStringLiteral("—"), 2025, localDatabaseLine(2025)),
              QStringLiteral("Отчётный год: 2025\nВерсия приложения: —\nБаза: текущая схема SQLite (год 2025)."));
}

TEST(ControlAiPromptTexts, GlobalPrefixCarriesTheModesBlocks)
{
    const QString patterns = QStringLiteral("## Типичные паттерны\n- Цикл по **ГР**:");
    // One row of the table: the inputs, the expected start and end of the prefix, and whether the
    // two optional blocks are present.
    struct Case {
        Mode mode;
        QString methodology;
        QString catalog;
        QString starts;
        QString ends;
        bool hasMethodology;
        bool hasCatalog;
    };
    // An empty input does not remove a block from a mode that has it: "(не заданы)" or "(нет)" is
    // written instead. The reverse also holds, since the gaps mode drops the methodology and the
    // semantics mode drops both blocks although they are supplied.
    const QList<Case> cases = {
        {Mode::full, {}, {}, QStringLiteral("## Методические материалы\n(не заданы)\n\n## Контекст\nH1\nH2\n\n"),
         QStringLiteral("\n\n## Справочник затронутых таблиц (подписи ячеек данных)\n(нет)"), true, true},
        {Mode::full, QStringLiteral("М1\nМ2"), QStringLiteral("### Таблица (1000)"),
         QStringLiteral("## Методические материалы\nМ1\nМ2\n\n## Контекст\n"),
         QStringLiteral("(подписи ячеек данных)\n### Таблица (1000)"), true, true},
        {Mode::coverageGaps, QStringLiteral("М"), {}, QStringLiteral("## Контекст\nH1\nH2\n\n## Комментарий vs формула\n"),
         QStringLiteral("(подписи ячеек данных)\n(нет)"), false, true},
        {Mode::expressionSemantics, QStringLiteral("М"), QStringLiteral("К"), QStringLiteral("## Контекст\nH1\nH2\n\n"),
         QStringLiteral("с конкретным обоснованием в `rationale`."), false, false},
    };
    for (const Case &c : cases) {
        const QString p = buildGlobalPrefix(QStringLiteral("H1\nH2"), c.methodology, c.mode, c.catalog);
        // Prints the whole prefix when a check in this round fails, since the checks themselves
        // report little more than true or false.
        SCOPED_TRACE(p.toStdString());
        EXPECT_TRUE(p.startsWith(c.starts));
        EXPECT_TRUE(p.endsWith(c.ends));
        EXPECT_TRUE(p.contains(patterns));
        EXPECT_EQ(p.contains(QStringLiteral("## Методические материалы")), c.hasMethodology);
        EXPECT_EQ(p.contains(QStringLiteral("## Справочник затронутых таблиц")), c.hasCatalog);
        // The block on comments and the block on patterns follow each other in each mode, with one
        // empty line between them.
        EXPECT_TRUE(p.contains(QStringLiteral("цифры комментария.\n\n## Типичные паттерны\n")));
    }
}

TEST(ControlAiPromptTexts, DumpOfEmptyUserPromptKeepsBothRoles)
{
    const QString rule(80, QLatin1Char('='));
    const QString expected =
        QStringLiteral("Дамп запроса к модели (как в OpenAI Chat Completions: два сообщения, temperature задаётся в "
                       "клиенте).\n\n")
        + rule + QStringLiteral("\nРОЛЬ: system — инструкции, роль и формат ответа (JSON)\n") + rule
        + QStringLiteral("\n\nСИСТЕМА\n\n") + rule
        + QStringLiteral("\nРОЛЬ: user — контекст и данные (зависит от выбранного режима на экране)\n") + rule
        + QStringLiteral("\n\n\n");
    // Both texts are trimmed. The user prompt of blanks becomes empty, but its heading stays, so
    // the dump ends with the two breaks before the text and the one after it.
    EXPECT_EQ(buildFullPromptForFileExport(QStringLiteral("  СИСТЕМА\n\n"), QStringLiteral(" \n ")), expected);
}

// Cycle and comment are optional, since the batching test needs a comment and the index test a
// cycle.
ControlRecord record(const QString &left, const QString &right, const QString &cycl = {},
                     const QString &comment = {})
{
    ControlRecord r;
    r.formName = QStringLiteral("Ф11");
    r.tableName = QStringLiteral("(1000)");
    r.leftExpression = left;
    r.rightExpression = right;
    r.cycl = cycl;
    r.comment = comment;
    return r;
}

TEST(ControlAiAxisGlossary, SameLineOfOneTableKeepsOneLabelAndNumbersMaySkip)
{
    ControlAiAxisGlossary g;
    EXPECT_FALSE(g.isActive());
    g.begin();
    EXPECT_TRUE(g.isActive());
    EXPECT_TRUE(g.section().isEmpty());
    const QString ctx = QStringLiteral("intraTable|Ф11|(1000)");
    // The arguments are the axis, the key, the line to show and the table context. The line is
    // trimmed at the ends but keeps its inner double space in the output, while lines are compared
    // with runs of blanks reduced to one.
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("a|S|стр.1 x"), QStringLiteral("стр.1  x "), ctx), 1);
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("a|S|стр.1 x"), QStringLiteral("стр.1 x"), ctx), 1);
    // Another realm, same line of the same table: an alias, and the key count grows.
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("b|S|стр.1 x"), QStringLiteral("стр.1 x"), ctx), 1);
    // The number is the count of known keys plus one. The alias above raised that count to 2
    // without a new label, so this row becomes 3 and [Ст2] does not appear in the section.
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("b|S|стр.2 y"), QStringLiteral("стр.2 y"), ctx), 3);
    // Same line of another table is a different row.
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("c|S|стр.1 x"), QStringLiteral("стр.1 x"),
                         QStringLiteral("intraTable|Ф11|(2000)")),
              4);
    // Columns number on their own.
    EXPECT_EQ(g.allocate(ControlAiAxisKind::col, QStringLiteral("a|G|гр.4"), QStringLiteral("гр.4"), ctx), 1);
    // Refused, because the row already has a label once its blanks are reduced. A neighbour that
    // is new to the table takes the next number of its axis, 5 for rows and 2 for columns.
    EXPECT_FALSE(g.addNeighbour(ControlAiAxisKind::row, ctx, QStringLiteral("стр.2   y")));
    EXPECT_TRUE(g.addNeighbour(ControlAiAxisKind::row, ctx, QStringLiteral("стр.5 z")));
    EXPECT_TRUE(g.addNeighbour(ControlAiAxisKind::col, ctx, QStringLiteral("гр.5")));

    // Mentioned lines and neighbours stand under separate headings although they share one
    // numbering, rows come before columns, and entries are separated by an empty line.
    const QString expected = QStringLiteral(
        "## Справочник расшифровок строк области данных и граф пакета\n"
        "Каждая строка ниже — одна стр.N или гр.N области данных. Индекс оператора после префикса стр./гр. в строке "
        "или в операнде; номер **[Ст]/[Гр]** — только порядок в списке (не литералы СТР/ГР).\n"
        "\n### Строки, упомянутые в формулах пакета (логический индекс → подпись шапки)\n"
        "(стр.N индекс области данных (= СТР), не текст комментария.)\n"
        "\n[Ст1] стр.1  x\n\n[Ст3] стр.2 y\n\n[Ст4] стр.1 x\n"
        "\n### Соседние строки таблицы (не упомянуты в формулах — для проверки полноты разложения)\n"
        "(те же стр.N той же таблицы; используй, чтобы заметить пропущенные слагаемые, когда сумма должна разложить "
        "«итог» на подгруппы.)\n"
        "\n[Ст5] стр.5 z\n"
        "\n### Графы, упомянутые в формулах пакета (логический индекс → подпись шапки)\n"
        "(гр.N — индекс области данных, как у ГР в формуле.)\n"
        "\n[Гр1] гр.4\n"
        "\n### Соседние графы таблицы (не упомянуты в формулах — для проверки полноты разложения)\n"
        "(те же гр.N той же таблицы; используй, чтобы заметить пропущенные слагаемые при разложении.)\n"
        "\n[Гр2] гр.5");
    EXPECT_EQ(g.section().toStdString(), expected.toStdString());

    // A second begin() drops the entries and the keys, so numbering restarts at 1 for the next
    // batch.
    g.begin();
    EXPECT_TRUE(g.section().isEmpty());
    EXPECT_EQ(g.allocate(ControlAiAxisKind::row, QStringLiteral("a|S|стр.9"), QStringLiteral("стр.9"), ctx), 1);
}

TEST(ControlAiAxisGlossary, KeysOfContextAndRealm)
{
    // A control between forms uses the word "direct" in place of its kind, and an absent form
    // leaves its place empty. Names are trimmed and put in upper case, so spelling differences do
    // not split a table in two.
    EXPECT_EQ(control_ai_axis::tableContextKey(FormControlKind::interForm, std::nullopt, QStringLiteral(" т ")),
              QStringLiteral("direct||Т"));
    EXPECT_EQ(control_ai_axis::tableContextKey(FormControlKind::intraTable, QStringLiteral(" ф11 "),
                                               QStringLiteral("(1000)")),
              QStringLiteral("intraTable|Ф11|(1000)"));
    // Two of the entries are blank and must leave no empty part in the key.
    QStringList header = {QStringLiteral(" Форма  Ф11 "), QString(), QStringLiteral("\t")};
    for (int i = 0; i < 30; ++i)
        header << QStringLiteral("h%1").arg(i);
    const QString realm = control_ai_axis::realmKey(QStringLiteral("k"), header);
    EXPECT_TRUE(realm.startsWith(QStringLiteral("k¤Форма Ф11¦h0¦")));
    // The key stops after 24 parts: the form line and h0 to h22. The remaining header lines, h23
    // to h29, do not influence it.
    EXPECT_TRUE(realm.endsWith(QStringLiteral("¦h22")));
}

TEST(ControlAiAxisGlossary, MentionedIndices)
{
    struct Case {
        QString left;
        QString right;
        QString cycl;
        QList<int> rows;
        QList<int> cols;
    };
    // The cycle counts as well as both sides, and results come back sorted without regard to the
    // order of appearance. A reversed range such as 5..4 gives 4 and 5. Parts that cannot be read,
    // "1..2..3", "x" and blanks, are skipped while the 7 next to them is kept. A table number in
    // brackets and a bare constant are not indices.
    const QList<Case> cases = {
        {QStringLiteral("ГР4"), QStringLiteral("ГР[7..9,11]"), QStringLiteral("СТР[1..3]"), {1, 2, 3}, {4, 7, 8, 9, 11}},
        {QStringLiteral("стр12гр3"), QStringLiteral("СТР[5..4]"), {}, {4, 5, 12}, {3}},
        {QStringLiteral("СТР[1..2..3]"), QStringLiteral("СТР[x, 7]"), QStringLiteral("ГР[ , ]"), {7}, {}},
        {QStringLiteral("Т[1000]СТР[2]ГР[3]"), QStringLiteral("5"), {}, {2}, {3}},
    };
    for (const Case &c : cases) {
        const QList<ControlRecord> records = {record(c.left, c.right, c.cycl)};
        EXPECT_EQ(control_ai_axis::mentionedIndices(records, ControlAiAxisKind::row), c.rows) << c.left.toStdString();
        EXPECT_EQ(control_ai_axis::mentionedIndices(records, ControlAiAxisKind::col), c.cols) << c.left.toStdString();
    }
}

TEST(ControlAiBatching, BudgetBoundsEveryBatchOfSeveralItems)
{
    EXPECT_TRUE(control_ai_batching::batchItems({}, 1000).isEmpty());

    ControlAiBatch items;
    // The left sides grow from 10 to 70 characters, so each item has a cost and a text of its own
    // and a change of order cannot go unnoticed.
    for (int i = 0; i < 7; ++i)
        items.append({FormControlKind::intraTable, record(QString(10 * (i + 1), QChar(u'Л')),
                                                          QStringLiteral("ПР"), {}, QStringLiteral("к"))});
    qint64 total = 0;
    for (const auto &item : items)
        total += control_ai_batching::itemCost(item.second);
    // Left side, right side and comment are counted in characters, not in UTF-8 bytes, so ten
    // Cyrillic letters cost 10. With the fixed 200 per item the seven costs run from 213 to 273
    // and add up to 1701.
    EXPECT_EQ(control_ai_batching::itemCost(items[0].second), 10 + 2 + 1 + 200);

    EXPECT_EQ(control_ai_batching::batchItems(items, int(total) + 1).size(), 1);
    // The budget is inclusive: a batch that costs exactly the budget is still allowed, and one
    // less, the first value in the loop below, forces a split.
    EXPECT_EQ(control_ai_batching::batchItems(items, int(total)).size(), 1);

    // A budget of 450 has room for the two smallest items, 213 + 223 = 436, while 100 is below the
    // cost of a single one.
    for (int budget : {int(total) - 1, 500, 450, 100}) {
        const QList<ControlAiBatch> batches = control_ai_batching::batchItems(items, budget);
        ASSERT_GT(batches.size(), 1);
        int count = 0;
        for (const ControlAiBatch &batch : batches) {
            ASSERT_FALSE(batch.isEmpty());
            qint64 cost = 0;
            for (const auto &item : batch) {
                // The running count goes on across batches, so together they must give back the
                // input in its order, with nothing lost or repeated.
                EXPECT_EQ(item.second, items[count].second) << "order kept";
                ++count;
                cost += control_ai_batching::itemCost(item.second);
            }
            // A single item can cost more than the budget. It cannot be divided, so it forms a
            // batch of its own, and the limit is checked for larger batches.
            if (batch.size() > 1) {
                EXPECT_LE(cost, budget);
            }
        }
        EXPECT_EQ(count, items.size());
    }
    EXPECT_EQ(control_ai_batching::batchItems(items, 100).size(), 7) << "every item larger than the budget alone";
}

} // namespace
