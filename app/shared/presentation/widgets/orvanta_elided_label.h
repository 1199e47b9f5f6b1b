#pragma once

#include <QLabel>

// One line of text that never shows a cut-off word: when the text does not
// fit, it ends in "…" and the whole text is the tooltip. Its size hint asks
// for the whole text, so a layout with room shows it uncut.
class OrvantaElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit OrvantaElidedLabel(QWidget *parent = nullptr);
    explicit OrvantaElidedLabel(const QString &text, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return _full; }
    bool isElided() const { return _elided; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString _full;
    bool _elided = false;
};
