#pragma once

#include <QPushButton>

// A push button that shows as much of its full text as fits, cut at the
// end with "…". The width is measured whenever the button is laid out or
// restyled, against the content rectangle its style gives after the theme's
// style sheet (font, padding) applies; measured before, the text would be
// elided for the wrong width and clipped at both ends.
class ElidedPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedPushButton(const QString &fullText, QWidget *parent = nullptr);

    const QString &fullText() const { return _fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateElidedText();

    QString _fullText;
};
