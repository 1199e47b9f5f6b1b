#include "features/form_data_entry/domain/form_table_entry_number.h"

#include <QRegularExpression>

std::optional<double> FormTableEntryNumber::parse(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Separator_Space)
            continue;
        compact.append(c == u',' ? QChar(u'.') : c);
    }
    if (compact.isEmpty())
        return 0.0;
    // Digits with an optional sign, point and exponent only: QString's
    // reader would also take "inf", "nan" and hexadecimal forms.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(compact).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = compact.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
