/*
 * Shows a check button, a mismatch count and a replace button, and passes clicks to callbacks.
 * What is enabled and visible depends only on the last call to setState.
 */
#include "features/form_controls/presentation/comment_audit_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CommentAuditPanel::CommentAuditPanel(std::function<void()> onAudit, std::function<void()> onReplaceAll,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 4, 4);
    auto *heading = new QLabel(QStringLiteral("Комментарии"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    _audit = new QPushButton(QStringLiteral("Проверить комментарии"), this);
    _count = new QLabel(this);
    _replaceAll = new QPushButton(QStringLiteral("Заменить комментарии"), this);
    layout->addWidget(_audit);
    layout->addWidget(_count);
    layout->addWidget(_replaceAll);
    // Neither callback is tested before the call, so both must be non-empty.
    connect(_audit, &QPushButton::clicked, this, [onAudit] { onAudit(); });
    connect(_replaceAll, &QPushButton::clicked, this, [onReplaceAll] { onReplaceAll(); });
    setState(false, 0);
}

// While a check runs both buttons are disabled, but a count above zero stays visible. For example
// (true, 3) shows 3 with replacing blocked, (false, 3) allows it, and (false, 0) hides the count
// and blocks it again.
void CommentAuditPanel::setState(bool running, int mismatches)
{
    _audit->setText(running ? QStringLiteral("Проверка…") : QStringLiteral("Проверить комментарии"));
    _audit->setEnabled(!running);
    _count->setVisible(mismatches > 0);
    _count->setText(QStringLiteral("Расхождений: %1").arg(mismatches));
    _replaceAll->setEnabled(!running && mismatches > 0);
}
