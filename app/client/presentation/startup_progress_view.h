#pragma once

#include <QWidget>

class QLabel;

// A waiting text with an indeterminate progress bar below it, centred in a
// column no wider than 360 logical pixels.
class StartupProgressView : public QWidget {
    Q_OBJECT
public:
    explicit StartupProgressView(const QString &message, QWidget *parent = nullptr);

    QString message() const;

private:
    QLabel *_label;
};
