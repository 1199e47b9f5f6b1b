#pragma once

#include <QLabel>
#include <functional>

// One entry of the home screen: an underlined bold text that reacts to a click.
class HomeLink : public QLabel {
    Q_OBJECT
public:
    HomeLink(const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);

    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
};
