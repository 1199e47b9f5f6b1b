#pragma once

#include <QWidget>

#include <functional>

// A centred text, optionally with one button under it: the start-up's
// failure texts and the plain summary of the open storage.
class StartupMessageView : public QWidget {
    Q_OBJECT
public:
    explicit StartupMessageView(const QString &text, const QString &buttonText = {},
                                std::function<void()> onButton = {}, QWidget *parent = nullptr);

    QString text() const;
};
