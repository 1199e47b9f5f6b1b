#include "features/form_data_entry/presentation/table_title_merge_confirm_dialog.h"

#include "shared/presentation/font_scale.h"
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
constexpr int kContentWidth = 420;

// The line cut so that an ellipsis after it still fits.
QString withEllipsis(QString line, const QFontMetrics &metrics, int width)
{
    const QString ellipsis = QStringLiteral("…");
    while (!line.isEmpty() && metrics.horizontalAdvance(line + ellipsis) > width)
        line.chop(1);
    return line + ellipsis;
}
} // namespace

QString TableTitleMergeConfirmDialog::shownText(const QString &text, const QFont &font, int width)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("(пустой текст)");
    const QFontMetrics metrics(font);
    QStringList lines;
    const QStringList paragraphs = text.split(u'\n');
    for (int p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString segment = paragraphs[p].mid(line.textStart(), line.textLength());
            if (lines.size() == kMaxLines) {
                // More follows: the last shown line ends with an ellipsis.
                lines.last() = withEllipsis(lines.last(), metrics, width);
                layout.endLayout();
                return lines.join(u'\n');
            }
            lines.append(segment.endsWith(u' ') ? segment.chopped(1) : segment);
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty() && lines.size() < kMaxLines)
            lines.append(QString());
        if (lines.size() == kMaxLines && p + 1 < paragraphs.size()) {
            lines.last() = withEllipsis(lines.last(), metrics, width);
            return lines.join(u'\n');
        }
    }
    return lines.join(u'\n');
}

TableTitleMergeConfirmDialog::TableTitleMergeConfirmDialog(const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Объединить ячейки?"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Объединить ячейки?"), this);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    auto *label = new QLabel(QStringLiteral("Сохраняемое значение:"), this);
    label->setFixedWidth(kContentWidth);
    layout->addWidget(label);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("mergeTextBox"));
    box->setStyleSheet(QStringLiteral("#mergeTextBox { background: palette(base); border: 1px solid palette(mid); }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 6, 8, 6);
    _text = new QLabel(box);
    QFont small = _text->font();
    small = scaledFont(small, 0.92);
    _text->setFont(small);
    _text->setTextFormat(Qt::PlainText);
    _text->setText(shownText(text, small, kContentWidth - 16));
    boxLayout->addWidget(_text);
    box->setFixedWidth(kContentWidth);
    layout->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _confirm = new QPushButton(QStringLiteral("Объединить"), this);
    _confirm->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

TableTitleMergeConfirmDialog *showTableTitleMergeConfirmDialog(QWidget *context, const QString &text,
                                                               std::function<void(bool)> done)
{
    auto *dialog = new TableTitleMergeConfirmDialog(text, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done](int result) {
                         if (done)
                             done(result == QDialog::Accepted);
                     });
    dialog->open();
    return dialog;
}
