/*
 * Holds the fixed Russian wording of the review prompts and assembles it by mode.
 * buildSystemPrompt joins opening, rules, mode-specific blocks, a schema trimmed by schemaFor and
 * a closing line; buildGlobalPrefix builds the shared start of the user prompt from the context
 * header, methodology and table catalogue. buildFullPromptForFileExport puts a finished system and
 * user prompt into one readable dump. No state is kept between calls, but the texts depend on each
 * other: labels, field names and section titles named in one block must match those in the others.
 */
#include "features/ai_review/domain/control_ai_prompt_texts.h"

#include <QStringList>

namespace ControlAiPromptTexts {
namespace {

// The texts are sent to the model verbatim; the model's answer format and
// the reader of the answer depend on their exact wording.
const char kOpeningA[] = R"TXT(Ты помощник по орванта‑формам (Россия). Ввод: тип, форма/таблица, знак, комментарий, выражения, цикл, расшифровки операндов.)TXT";
// Opens the coverageGaps prompt and announces the uncovered cells and the cell catalogue as input;
// kOpeningA serves expressionSemantics.
const char kOpeningB[] = R"TXT(Ты помощник по орванта‑формам (Россия). Ввод: контекст, каталог ячеек, при однотабличном пакете — непокрытые ячейки и список контролей с расшифровками.)TXT";
// The fallback opening for any mode that is neither expressionSemantics nor coverageGaps.
const char kOpeningC[] = R"TXT(Ты помощник по орванта‑формам (Россия). Контроли: левая/правая часть, цикл, комментарий.)TXT";
// Goes into every mode. It separates two numberings: N in "стр.N" is an index of the data area, n
// in "[Стn]" only a position in the batch's list, so [Гр7] may well label a line that reads
// "гр.4". The label spelling must stay the one labelledOperand writes. The text ends with a blank
// line of its own, which is why buildSystemPrompt adds no separator after it.
const char kRules[] = R"TXT(Несколько шкал номеров — норма; не «чинить» формулу **только** из‑за порядковых цифр в комментарии. Но **семантика** (что именно сравнивается/суммируется по подписям шапки) проверяется обязательно (см. блок «Семантика агрегата»).
- **СТР/ГР** в формуле и префиксы **стр.N / гр.N** в расшифровке — индексы **области данных**.
- Метки **«[Стn]», «[Грn]»** в пакетном справочнике — порядковый номер **строки списка**; индекс оператора совпадает с **стр./гр.** в тексте той строки после метки или с **Ф…СТРk/ГРk** в операнде; в `rationale` не путай **[Гр7]** с формулой «ГР7», если строка содержит другое «гр.…».
- После префикса стр./гр. через « -> … » — подпись шапки и **код методички/МКБ**; хвост (коды 1.1, F10, …) не обязан равняться N, но **используется для проверки принадлежности группе**.
- **Комментарий** — человеческая шкала/методика. Сама по себе разница между цифрами комментария и СТР/ГР формулы — **не основание** для `suspicious` и не повод для `field_replacements`. Но **если** содержательная нестыковка видна по подписям (см. ниже) — это другой случай.

**intraTable.** Цикл по **СТР** при **ГР** слева и справа: на каждом шаге сравниваются **графы одной строки** (пример: `ГР4` vs сумма `ГР[7..9,11]` при `СТР[1..27]`); **[Ст…] перечисляют строки, не «суммируются против граф».** Цикл по **ГР**: обход по столбцам, смысл по строкам. В `rationale` — номера из формулы или «гр.N» из справочника, не n в **[Грn]**.

По каждому контролю: **intraTable** — см. блок про цикл (СТР+ГР = столбцы в одной строке). Один объект в `controls` на каждый **control_id**.
- **Числовые «итог vs детали»** одной и той же группы (= / ≥) — норма, не помечай `suspicious` только из‑за разных номеров СТР/ГР слева и справа.
- **`field_replacements`** — только при **явной технической ошибке записи формулы**: незакрытая скобка, опечатка в имени формы/таблицы, дубль операнда. Не «правь» СТР/ГР по цифрам комментария.
- Расхождение **порядковых индексов** в комментарии и формуле само по себе **не повод** для `suspicious`.

**Семантика агрегата (важно).** Когда слева — один операнд («итог»), а справа — сумма строк/граф (или наоборот, при «=»), проверь по **подписям шапки** в справочнике расшифровок, что **каждое слагаемое принадлежит группе итога**.

Сигналы несовместимости (повод для **`suspicious`**, иногда **`invalid_semantics`**):
- В сумме есть строка/графа из **другой методической группы**: коды-подписи различаются на уровне родительского узла (например, слева **«7.1 → G00-G09»**, а среди слагаемых справа — **«7.2 → G10-G12»**: 7.2 не ⊂ 7.1, рубрика МКБ другая).
- Слагаемые покрывают **несовместимые рубрики МКБ-10** (диапазоны букв/чисел не пересекаются с диапазоном итога; например, A00–B99 и C00–D48 — разные классы).
- Слева **«всего»**, а справа **«из всего»**+**«из другой колонки»**: при «=» это переопределение, а не разложение.
- В одной таблице итог по столбцу пытаются разложить по строкам, и наоборот.

Что делать:
- **`suspicious`** с конкретным указанием в `rationale`: какая строка/графа не вписывается и почему (привести её код-подпись и код левой части).
- При наличии **технической** правки (например, опечатка в номере СТР, который очевиден из подписи) — добавь объект в `field_replacements` (`side`, `from_operand`, `to_operand_suggestion`, `rationale`). Если правка не очевидна — просто `suspicious` без `field_replacements`.
- Если разложение по подписям выглядит согласованным — `ok`, `field_replacements: []`.

**Полнота разложения.** В справочнике пакета может быть отдельная секция **«Соседние строки/графы таблицы»** — это стр./гр. **той же таблицы**, которые в формулах батча **не упомянуты**. Используй их, чтобы заметить **пропущенные** слагаемые: если среди соседей есть строка/графа, которая по подписи/коду логично **входит** в группу левого «итога» (та же родительская рубрика 7.1.x, тот же диапазон МКБ G00‑G09 и т.п.), а в формуле её **нет**, — пометь это `suspicious` с указанием конкретной соседней строки в `rationale`. Если соответствие очевидно, можно дополнительно предложить добавить её через `field_replacements` (расширение диапазона `СТР[..]`).

**Полная исправленная формула (`suggested_fix`).** При `verdict in {"suspicious","invalid_semantics"}` и когда исправление очевидно — отдай готовую формулу к подстановке (UI применит её одним кликом). Объект `suggested_fix`:
- Включает только **изменённые** поля: `left_expression`, `right_expression`, `relation`, `cycl`. Неизменённые поля **пропусти** (или поставь `null`) — поле редактора не тронем.
- `relation` ∈ {`=`, `>=`, `<=`, `>`, `<`, `<>`}.
- Все ссылки — в том же синтаксисе, что во вводе контроля: `Ф…Т[…]СТР…` / `Ф…Т[…]ГР…`, диапазоны `СТР[a..b]` и перечисления `СТР[a,b,c]` допустимы.
- **Формы/таблицы — только из ввода**, ничего не выдумывай. Сохраняй структуру выражения (`+`/`-`/`*`/`/`, скобки) — меняй только то, что неверно.
- Если правка не очевидна или не уверен — **верни `suggested_fix: null`** (или пропусти ключ).
- Если есть **и** `suggested_fix`, **и** `field_replacements`, они должны быть **согласованы** между собой (одни и те же изменения, описанные двумя способами).
- При `verdict: "ok"` поле обязательно `null` (или отсутствует).

)TXT";
// Used in expressionSemantics only, in the place where the other modes carry the format rules for
// new controls.
const char kEvaluationLine[] = R"TXT(Оцени сравнение и **семантическую** согласованность частей (агрегаты, шкалы, обход цикла, принадлежность слагаемых группе итога).)TXT";
// Sent only in modes whose schema keeps "suggested_new_controls". The three kinds must be spelled
// as in kSchemaFull, and kClosingB cites this section by its title, so a renamed heading has to
// change there too. The table name keeps its outer parentheses in `table_name` but loses them in
// an operand: "(1000)" becomes Т[1000], the same form tableInnerForPrepare produces.
const char kNewControlsFormat[] = R"TXT(**Формат `suggested_new_controls` (валидатор отклонит при нарушении).**

Поля `form_name`/`table_name` — **строго как в БД**, без выдумывания:
- `form_name`: короткое имя формы (только номер) из подписи «форма …» в каталоге/расшифровках: `Ф11`, `Ф14`, `Ф30` и т.п. **Год отчёта (например `_2025`) в имя формы НЕ добавляется** — это параметр контекста, а не часть имени. Если в каталоге «(форма Ф11)» — пиши именно `Ф11`.
- `table_name`: имя таблицы в виде, как в БД, обычно `(N)` в круглых скобках, например `(1000)`. Внутри операнда `Т[…]` берётся **ядро без внешних скобок**, например `Т[1000]`.

Операнды (`left_expression`/`right_expression`) и `cycl` — **строгий синтаксис формул**:
- Индексы — **целые** номера строк/граф **области данных** (стр.N / гр.N из каталога ячеек). **НЕ методические коды** вида «1.1», «1.1.2», «F10‑F19». Если в комментарии методички фигурирует код «1.1.2», найди в каталоге строку «стр.N → … 1.1.2» и используй именно **N**.
- Списки/диапазоны: `СТР[1..6]`, `СТР[1,3,5]`, `ГР[2..4]`. Одиночный — `СТР1`/`ГР3` или `СТР[1]`/`ГР[3]`.
- Операторы: `+`, `-`, `*`, `/`; круглые скобки для приоритета.
- Между `Ф…`, `Т[…]`, `СТР…`, `ГР…` **подчёркивания не ставятся** и **год не подставляется**: верно `Ф11Т[1000]СТР1ГР4`, неверно `Ф11_2025_Т1000_СТР1.1.2`.

**По типу контроля** (`kind`):
- `intraTable`: в `left_expression`/`right_expression`/`cycl` **запрещено** `Ф…` и `Т[…]` — форма и таблица заданы полями `form_name`/`table_name`. Используй только `СТР…` / `ГР…` и операции.
  Верно: `form_name="Ф11"`, `table_name="(1000)"`, `left_expression="СТР1"`, `right_expression="СТР2+СТР3"`, `cycl="ГР[1..4]"`.
  Неверно: `Ф11_2025_Т1000_СТР1.1.2` или `Т[2000]СТР1ГР4` внутри `intraTable`.
- `interTable`: в выражениях **запрещено** `Ф…`; **обязательно** `Т[имя_таблицы]…` для каждой таблицы. `form_name` = общая форма; `table_name` = «опорная» таблица для цикла.
  Верно: `form_name="Ф11"`, `left_expression="Т[1000]СТР1ГР4"`, `right_expression="Т[2000]СТР1ГР4"`.
- `interForm`: **обязательно** полный префикс `Ф…Т[…]…` в каждом операнде. `form_name`/`table_name` — опорные (для области цикла).
  Верно: `left_expression="Ф11Т[1000]СТР1ГР4"`, `right_expression="Ф12Т[1000]СТР1ГР4"`.

Если для какой-то предлагаемой формулы нельзя сопоставить методический код **конкретному** целому индексу области данных из каталога — **не выдавай** эту запись (лучше пустой массив, чем некорректная формула).
)TXT";
// Only coverageGaps gets this task line; its second point relies on the uncovered cells being
// listed in the user prompt.
const char kTaskLine[] = R"TXT((1) Краткая оценка контролей (с обязательной проверкой семантики агрегата по подписям). (2) Если явно указаны непокрытые ячейки — немного черновых **внутритабличных** контролей для дыр и явных рисков.)TXT";
// Besides being prompt text, this is input to schemaFor, which looks up whole lines including
// their leading spaces. Changing the indentation or the commas of the array brackets makes those
// lookups miss, and the schema then goes out untrimmed without any error. The first line with
// exactly two spaces before "]," must remain the end of "controls".
const char kSchemaFull[] = R"TXT(Ответ только JSON. Схема:
{
  "schemaVersion": 1,
  "controls": [
    {
      "control_id": <int|null>,
      "verdict": "ok" | "suspicious" | "invalid_semantics",
      "rationale": "<кратко по-русски>",
      "field_replacements": [
        {
          "side": "left" | "right",
          "from_operand": "<исходный фрагмент формулы>",
          "to_operand_suggestion": "<предложение>",
          "rationale": "<почему>"
        }
      ],
      "suggested_fix": {
        "left_expression": "<новая левая часть или null>",
        "right_expression": "<новая правая часть или null>",
        "relation": "<знак или null>",
        "cycl": "<новый цикл или null>",
        "rationale": "<почему>"
      }
    }
  ],
  "suggested_new_controls": [
    {
      "kind": "intraTable" | "interTable" | "interForm",
      "form_name": "<как в БД или null>",
      "table_name": "<как в БД или null>",
      "left_expression": "",
      "right_expression": "",
      "relation": "=",
      "cycl": "",
      "comment": ""
    }
  ]
}
)TXT";
// Forbids suggested_new_controls, in step with schemaFor, which cuts that array for
// expressionSemantics.
const char kClosingA[] = R"TXT(Только указанная схема, без suggested_new_controls. По одному controls на control_id; при сомнении — ok, []/null. Формы/таблицы только из ввода; операнды как в формуле: Ф…Т[…]СТР/ГР.)TXT";
// Ties new controls to the uncovered cells: without such hints the model is told to return an
// empty array.
const char kClosingB[] = R"TXT(Без непокрытых подсказок → suggested_new_controls: []. Не противоречь явным текстам контролей во вводе. Один элемент controls на control_id. Операнды — строго по разделу «Формат `suggested_new_controls`» выше: целые индексы области данных, без подчёркиваний между Ф/Т/СТР/ГР, для intraTable — без Ф/Т[…] в выражениях.)TXT";
// Allows new controls only for evident gaps and refers to the format section above it, so it has
// to follow kNewControlsFormat in the prompt.
const char kClosingC[] = R"TXT(Формы/таблицы только из ввода. Один элемент controls на control_id. suggested_new_controls — только при явных «дырах» по ячейкам (внутритабличный контекст), иначе []. Формат `suggested_new_controls` — строго по соответствующему разделу выше (целые индексы стр./гр., правила Ф/Т[…] по типу контроля).)TXT";
const char kMethodologyHeading[] = R"TXT(## Методические материалы)TXT";
// Stands in for an empty methodology text, so that the heading is not followed by nothing.
const char kMethodologyNone[] = R"TXT((не заданы))TXT";
const char kContextHeading[] = R"TXT(## Контекст)TXT";
const char kCommentHeading[] = R"TXT(## Комментарий vs формула)TXT";
// Repeats for the user prompt what kRules says about numbering: codes in a comment and СТР/ГР
// indices are different scales, and a mismatch of digits alone is no error.
const char kCommentText[] = R"TXT(Коды в «Комментарии» часто методичка/шапка; операнды **СТР/ГР** — индекс области данных (сверка: стр.N/гр.N в расшифровке). Разные шкалы не делают контроль неверным; не правь операнды, подгоняя только цифры комментария.)TXT";
const char kPatternsHeading[] = R"TXT(## Типичные паттерны)TXT";
const char kPattern1[] = R"TXT(- Цикл по **ГР**: один «итог» СТР слева и детальный диапазон справа при =/≥ — норма; другие номера СТР — не ошибка.)TXT";
// The general form of the reminder that controlSection adds to a single control when
// needsCycleHint holds; the two should keep saying the same.
const char kPattern2[] = R"TXT(- Цикл по **СТР** при сравнении **ГР** слева/справа: отношение столбцов **в каждой строке**; [Ст…] под циклом — какие строки, не объект «сумма строк vs графы».)TXT";
const char kPattern3[] = R"TXT(- **Семантика суммы**: если слева итог группы (например, «воспалительные болезни ЦНС, 7.1, рубрика G00‑G09»), а справа сумма строк — каждое слагаемое должно входить в эту же группу по подписи шапки (коды 7.1.1, 7.1.2 — да; 7.2 → G10‑G12 — **нет**, это другая методическая ветка). При посторонней строке/графе в сумме → `suspicious` с конкретным обоснованием в `rationale`.)TXT";
const char kCatalogHeading[] = R"TXT(## Справочник затронутых таблиц (подписи ячеек данных))TXT";
// Shown under the catalogue heading when the caller passes an empty catalogue.
const char kCatalogNone[] = R"TXT((нет))TXT";
// This and the two role lines appear only in the exported dump, not in the prompts built here.
const char kDumpTitle[] = R"TXT(Дамп запроса к модели (как в OpenAI Chat Completions: два сообщения, temperature задаётся в клиенте).)TXT";
const char kDumpSystemRole[] = R"TXT(РОЛЬ: system — инструкции, роль и формат ответа (JSON))TXT";
const char kDumpUserRole[] = R"TXT(РОЛЬ: user — контекст и данные (зависит от выбранного режима на экране))TXT";

// The literals contain Cyrillic, so their bytes must be read as UTF-8; a Latin-1 conversion would
// garble them. This relies on the source being compiled with UTF-8 literals.
QString u(const char *text) { return QString::fromUtf8(text); }

// The complete answer schema, trimmed per mode: without new controls the
// "controls" array closes the object; the gap mode shows an empty
// replacement list instead of the full example.
QString schemaFor(ControlAiReviewPromptMode mode)
{
    QStringList lines = u(kSchemaFull).split(QLatin1Char('\n'));
    // The literal ends with a line break, so the split leaves an empty last element. It is dropped
    // here and one line break is added back at the end, which gives each mode the same ending.
    if (lines.last().isEmpty())
        lines.removeLast();
    if (mode == ControlAiReviewPromptMode::expressionSemantics) {
        // The whole line has to match, so the deeper "      ]," that ends the replacement list is
        // not mistaken for the end of "controls".
        const int closing = lines.indexOf(QStringLiteral("  ],"));
        if (closing >= 0) {
            lines = lines.mid(0, closing);
            lines << QStringLiteral("  ]") << QStringLiteral("}");
        }
    } else if (mode == ControlAiReviewPromptMode::coverageGaps) {
        const int open = lines.indexOf(QStringLiteral("      \"field_replacements\": ["));
        if (open >= 0) {
            // The search starts at the opening line, so it finds the bracket that belongs to this
            // list.
            const int close = lines.indexOf(QStringLiteral("      ],"), open);
            if (close > open) {
                lines.erase(lines.begin() + open, lines.begin() + close + 1);
                lines.insert(open, QStringLiteral("      \"field_replacements\": [],"));
            }
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

// Instructions come first, then the schema, then the closing reminder. The mode's choices must
// agree: where the format section is left out, the schema has no new controls and the closing line
// rules them out.
QString buildSystemPrompt(ControlAiReviewPromptMode mode)
{
    const bool semantics = mode == ControlAiReviewPromptMode::expressionSemantics;
    const bool gaps = mode == ControlAiReviewPromptMode::coverageGaps;
    QString text;
    // A mode that matches neither flag falls through to the C texts, both here and in the closing
    // line.
    text += u(semantics ? kOpeningA : gaps ? kOpeningB : kOpeningC) + QLatin1Char('\n');
    text += u(kRules);
    // The one-line texts have no line break of their own and get a blank line added;
    // kNewControlsFormat already ends with a break.
    if (semantics)
        text += u(kEvaluationLine) + QStringLiteral("\n\n");
    else
        text += u(kNewControlsFormat);
    if (gaps)
        text += u(kTaskLine) + QStringLiteral("\n\n");
    text += schemaFor(mode);
    text += u(semantics ? kClosingA : gaps ? kClosingB : kClosingC) + QLatin1Char('\n');
    return text;
}

QString buildContextHeader(const QString &appVersion, int year, const QString &databaseLine)
{
    // The three lines are joined without a trailing line break; buildGlobalPrefix supplies the
    // blank line after them. databaseLine is taken over as given.
    return QStringList{QStringLiteral("Отчётный год: ") + QString::number(year),
                       QStringLiteral("Версия приложения: ") + appVersion, databaseLine}
        .join(QLatin1Char('\n'));
}

QString localDatabaseLine(int year)
{
    // Has no line break at its end, so it can serve as the last line of buildContextHeader.
    return QStringLiteral("База: текущая схема SQLite (год ") + QString::number(year) + QStringLiteral(").");
}

QString buildGlobalPrefix(const QString &contextHeader, const QString &methodologyText,
                          ControlAiReviewPromptMode mode, const QString &tableCatalog)
{
    QStringList lines;
    // Without methodology the whole block goes, heading included; with it, an empty text still
    // shows the heading and a placeholder.
    if (includeMethodology(mode)) {
        lines << u(kMethodologyHeading) << (methodologyText.isEmpty() ? u(kMethodologyNone) : methodologyText)
              << QString();
    }
    // Each empty element becomes a blank line once the list is joined, which keeps the sections
    // apart.
    lines << u(kContextHeading) << contextHeader << QString();
    lines << u(kCommentHeading) << u(kCommentText) << QString();
    lines << u(kPatternsHeading) << u(kPattern1) << u(kPattern2) << u(kPattern3);
    // expressionSemantics gets no catalogue, even if the caller passes one. The separator comes
    // before this optional block, so without it the prefix ends right after the patterns.
    if (mode != ControlAiReviewPromptMode::expressionSemantics)
        lines << QString() << u(kCatalogHeading) << (tableCatalog.isEmpty() ? u(kCatalogNone) : tableCatalog);
    // No line break at the end: whoever appends further sections has to add the separator.
    return lines.join(QLatin1Char('\n'));
}

QString buildFullPromptForFileExport(const QString &systemPrompt, const QString &userPrompt)
{
    const QString rule(80, QLatin1Char('='));
    QString text;
    text += u(kDumpTitle) + QStringLiteral("\n\n");
    text += rule + QLatin1Char('\n') + u(kDumpSystemRole) + QLatin1Char('\n') + rule + QStringLiteral("\n\n");
    // Trimming removes the line break that buildSystemPrompt leaves at the end, so exactly one
    // blank line precedes the next rule. The dump can therefore differ from the prompts in outer
    // white space, but not inside them.
    text += systemPrompt.trimmed() + QStringLiteral("\n\n");
    text += rule + QLatin1Char('\n') + u(kDumpUserRole) + QLatin1Char('\n') + rule + QStringLiteral("\n\n");
    text += userPrompt.trimmed() + QLatin1Char('\n');
    return text;
}

} // namespace ControlAiPromptTexts
