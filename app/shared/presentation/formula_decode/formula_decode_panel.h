#pragma once

#include "shared/presentation/formula_decode/formula_decode_binder.h"

#include <QFrame>

class QLabel;
class QTextBrowser;

// Shows the binder's latest result: "Нормализовано: …" and the decoded lines
// with their labels ("Форма:", "Таблица:", "Строки:", "Графы:") in bold, or
// the error in the error colour.
class FormulaDecodePanel : public QFrame {
    Q_OBJECT
public:
    explicit FormulaDecodePanel(QWidget *parent = nullptr);

    void setState(const FormulaDecodeViewState &state);
    void setPanelHeight(int height);

    QString normalizedLine() const;
    // The body as plain text, or empty when nothing is shown.
    QString bodyText() const;
    bool bodyIsError() const { return _error; }
    bool bodyShown() const;
    // The body's HTML (labels in bold).
    static QString bodyHtml(const QString &body, bool error);

private:
    QLabel *_normalized;
    QTextBrowser *_body;
    bool _error = false;
};
