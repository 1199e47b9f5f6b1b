/*
 * Renders a decode state as a selectable line for the normalized reference above a scrolling body
 * with the decoded text or the error. setState() decides what is visible and passes the body
 * through bodyHtml(); the getters read the result back from the widgets, so only the error flag is
 * stored separately.
 */
#include "shared/presentation/formula_decode/formula_decode_panel.h"

#include "core/theme/presentation/app_theme.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

FormulaDecodePanel::FormulaDecodePanel(QWidget *parent)
    : QFrame(parent), _normalized(new QLabel(this)), _body(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("formulaDecodePanel"));
    // The id selector limits the border to this frame; a bare border rule would also reach the
    // child widgets.
    setStyleSheet(QStringLiteral("#formulaDecodePanel { border: 1px solid %1; }").arg(OrvantaColors::divider.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    _normalized->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    // Formulas may contain "<" and ">", which the label's automatic format detection could take
    // for markup.
    _normalized->setTextFormat(Qt::PlainText);
    _normalized->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_normalized);
    _body->setFrameShape(QFrame::NoFrame);
    _body->setReadOnly(true);
    _body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _body->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _body->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; padding: 0px; }"));
    _body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_body, 1);
    setPanelHeight(132);
    // An empty state hides both widgets until the first result arrives.
    setState({});
}

void FormulaDecodePanel::setPanelHeight(int height)
{
    setFixedHeight(height);
}

QString FormulaDecodePanel::bodyHtml(const QString &body, bool error)
{
    static const QStringList labels{QStringLiteral("Форма:"), QStringLiteral("Таблица:"), QStringLiteral("Строки:"),
                                    QStringLiteral("Графы:")};
    const QString color = error ? OrvantaColors::error.name() : OrvantaColors::onSurface.name();
    QStringList lines;
    for (const QString &line : body.split(u'\n')) {
        QString html;
        bool labelled = false;
        for (const QString &label : labels) {
            if (line.startsWith(label)) {
                // Both parts are escaped separately, so the bold tag is the only markup in the
                // line: "Форма: A<B" becomes "<b>Форма:</b> A&lt;B".
                html = QStringLiteral("<b>%1</b>%2").arg(label.toHtmlEscaped(), line.mid(label.size()).toHtmlEscaped());
                labelled = true;
                break;
            }
        }
        if (!labelled)
            html = line.toHtmlEscaped();
        lines.append(html);
    }
    // Passing both values in one arg() call matters: a "%1" inside the decoded text is not
    // replaced again. The pre-wrap style keeps runs of spaces.
    return QStringLiteral("<div style=\"color:%1; white-space:pre-wrap;\">%2</div>").arg(color, lines.join(QStringLiteral("<br>")));
}

void FormulaDecodePanel::setState(const FormulaDecodeViewState &state)
{
    const QString normalized = state.normalizedReferenceText.trimmed();
    _normalized->setVisible(!normalized.isEmpty());
    // Trimming only decides whether the line is shown; the text itself keeps its spaces.
    _normalized->setText(normalized.isEmpty() ? QString() : QStringLiteral("Нормализовано: ") + state.normalizedReferenceText);
    _error = state.error.has_value();
    const QString body = state.error.value_or(state.decodeText);
    // A normalized reference alone is enough to show the body, even with no decoded text.
    const bool show = !body.trimmed().isEmpty() || !normalized.isEmpty();
    _body->setVisible(show);
    _body->setHtml(show ? bodyHtml(body, _error) : QString());
}

QString FormulaDecodePanel::normalizedLine() const
{
    // isVisibleTo() asks whether the label would show along with the panel, so the answer is right
    // even while the panel itself is hidden.
    return _normalized->isVisibleTo(this) ? _normalized->text() : QString();
}

bool FormulaDecodePanel::bodyShown() const
{
    return _body->isVisibleTo(this);
}

QString FormulaDecodePanel::bodyText() const
{
    return bodyShown() ? _body->toPlainText() : QString();
}
