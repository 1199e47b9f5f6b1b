#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The admin-mode panel under the bulk replace: "Проверить комментарии",
// the number of mismatches and "Заменить комментарии".
class CommentAuditPanel : public QWidget {
    Q_OBJECT
public:
    CommentAuditPanel(std::function<void()> onAudit, std::function<void()> onReplaceAll, QWidget *parent = nullptr);

    void setState(bool running, int mismatches);
    QPushButton *auditButton() const { return _audit; }
    QPushButton *replaceAllButton() const { return _replaceAll; }
    QLabel *countLabel() const { return _count; }

private:
    QPushButton *_audit;
    QLabel *_count;
    QPushButton *_replaceAll;
};
