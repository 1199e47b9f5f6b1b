#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

// Asks before title cells are merged, showing the text the merged title
// keeps. Any end but "Объединить" is a refusal.
class TableTitleMergeConfirmDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 8;

    TableTitleMergeConfirmDialog(const QString &text, QWidget *parent = nullptr);

    // The text as shown: "(пустой текст)" for a text of blanks, at most
    // kMaxLines lines of the given width, the last one cut with an ellipsis.
    static QString shownText(const QString &text, const QFont &font, int width);

    QLabel *textLabel() const { return _text; }
    QPushButton *confirmButton() const { return _confirm; }
    QPushButton *cancelButton() const { return _cancel; }

private:
    QLabel *_text = nullptr;
    QPushButton *_confirm = nullptr;
    QPushButton *_cancel = nullptr;
};

// Opens the confirmation over context; done(true) only on "Объединить".
// Returns the open dialog (deleted when it closes).
TableTitleMergeConfirmDialog *showTableTitleMergeConfirmDialog(QWidget *context, const QString &text,
                                                               std::function<void(bool)> done);
