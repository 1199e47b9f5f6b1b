#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// "Удалить" at the right end of a tree panel's menu strip: active while a
// record is selected in the tree.
class OrvantaMenuDeleteAction : public QWidget {
    Q_OBJECT
public:
    explicit OrvantaMenuDeleteAction(QWidget *parent = nullptr);

    void setEnabledState(bool enabled);
    void setOnDelete(std::function<void()> onDelete);
    bool isActive() const { return _enabled; }
    // A click as the pointer gives it.
    void click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    bool _enabled = false;
    std::function<void()> _onDelete;
    QLabel *_icon;
    QLabel *_text;
};
