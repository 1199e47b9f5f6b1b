/*
 * Reads and writes the plain values of a review: verdict names, a record made from a suggested
 * control, several results joined into one, and the JSON cut out of an answer with text around it.
 * The functions keep no shared state, and the two that look something up give none when they do
 * not find it. The text helpers work on characters alone and do not check that what they return is
 * valid JSON.
 */
#include "features/ai_review/domain/control_ai_review_result.h"

std::optional<ControlAiVerdict> controlAiVerdictFromString(const std::optional<QString> &text)
{
    const QString v = text ? text->trimmed().toLower() : QString();
    if (v == QLatin1String("ok"))
        return ControlAiVerdict::ok;
    if (v == QLatin1String("suspicious"))
        return ControlAiVerdict::suspicious;
    // The second spelling is what controlAiVerdictName gives once lower-cased, so a written
    // verdict reads back.
    if (v == QLatin1String("invalid_semantics") || v == QLatin1String("invalidsemantics"))
        return ControlAiVerdict::invalidSemantics;
    return std::nullopt;
}

QString controlAiVerdictName(ControlAiVerdict verdict)
{
    switch (verdict) {
    case ControlAiVerdict::ok:
        return QStringLiteral("ok");
    case ControlAiVerdict::suspicious:
        return QStringLiteral("suspicious");
    case ControlAiVerdict::invalidSemantics:
        return QStringLiteral("invalidSemantics");
    }
    return QStringLiteral("ok");
}

ControlRecord ControlAiSuggestedControl::toControlRecord() const
{
    // kind is not copied, and whatever is not set here keeps the defaults of ControlRecord.
    ControlRecord r;
    r.formName = formName;
    r.tableName = tableName;
    r.leftExpression = leftExpression;
    r.rightExpression = rightExpression;
    r.relation = relation;
    r.cycl = cycl;
    r.comment = comment;
    r.origin = FormControlOrigin::main;
    return r;
}

ControlAiReviewResult ControlAiReviewResult::merge(const QList<ControlAiReviewResult> &results)
{
    ControlAiReviewResult out;
    for (const ControlAiReviewResult &r : results) {
        out.controls += r.controls;
        out.suggestedNewControls += r.suggestedNewControls;
        if (!r.content.isEmpty())
            out.content += r.content + QLatin1Char('\n');
    }
    return out;
}

QString stripMarkdownJsonFence(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("```"))) {
        const qsizetype lineEnd = t.indexOf(QLatin1Char('\n'));
        // The whole opening line goes, language tag included; an answer without a line feed loses
        // just its three backticks.
        t = lineEnd >= 0 ? t.mid(lineEnd + 1) : t.mid(3);
        const qsizetype closing = t.lastIndexOf(QLatin1String("```"));
        if (closing >= 0)
            t = t.left(closing).trimmed();
    }
    return t.trimmed();
}

std::optional<QString> extractFirstJsonObject(const QString &text)
{
    const qsizetype start = text.indexOf(QLatin1Char('{'));
    if (start < 0)
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Braces inside strings do not count: for x{"a":"}"}y the scan starts at 1, passes over the
    // quoted brace and returns {"a":"}"}.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (depth == 1)
                return text.mid(start, i - start + 1);
            --depth;
        }
    }
    // The first brace is never closed, as in a cut-off answer; no later brace is tried.
    return std::nullopt;
}
