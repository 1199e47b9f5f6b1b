#pragma once

#include "features/ai_review/presentation/control_ai_review_view_model.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "Показать промпт": the exact requests of a review, batch by batch, to read
// and copy. Works on the prompt prepared when it was opened.
class ControlAiPromptDialog : public QDialog {
    Q_OBJECT
public:
    ControlAiPromptDialog(QString systemPrompt, QStringList userBatches, QWidget *parent = nullptr);

    // All batches in one text, as "Копировать все" copies it.
    static QString previewDump(const QString &systemPrompt, const QStringList &userBatches);
    // "~<T> тыс. симв." of one message.
    static QString thousandsOf(const QString &text);

    int currentBatch() const { return _current; } // from 1
    void showBatch(int k);
    void copyCurrent();
    void copyAll();

    QLabel *titleLabel() const { return _title; }
    QLabel *sizeLabel() const { return _size; }
    QPlainTextEdit *textField() const { return _text; }
    QComboBox *batchChoice() const { return _choice; }
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QPushButton *copyAllButton() const { return _copyAll; }

signals:
    void copied(const QString &message);

private:
    QString _system;
    QStringList _users;
    int _current = 1;
    QLabel *_title;
    QLabel *_size;
    QComboBox *_choice = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QPlainTextEdit *_text;
    QPushButton *_copyAll = nullptr;
};

// "Показать ответ" and any read-only text of the review.
class ControlAiAnswerDialog : public QDialog {
    Q_OBJECT
public:
    ControlAiAnswerDialog(const QString &text, QWidget *parent = nullptr);
    QPlainTextEdit *textField() const { return _text; }

private:
    QPlainTextEdit *_text;
};

// "Вставить ответ": an answer obtained outside the program, parsed as a
// received one. Stays open with the parse error until it parses.
class ControlAiPasteDialog : public QDialog {
    Q_OBJECT
public:
    using Parse = std::function<ControlAiReviewViewModel::PasteOutcome(const QString &)>;
    ControlAiPasteDialog(const QString &initial, Parse parse, QWidget *parent = nullptr);

    void takeClipboard();
    void parse();
    const QString &successMessage() const { return _message; }

    QPlainTextEdit *textField() const { return _text; }
    QLabel *errorLabel() const { return _error; }

signals:
    void notice(const QString &message);

private:
    Parse _parse;
    QPlainTextEdit *_text;
    QLabel *_error;
    QString _message;
};

// The text field's height: a share of the window's, within the bounds.
int controlAiDialogTextHeight(const QWidget *parent, double share, int low, int high);
