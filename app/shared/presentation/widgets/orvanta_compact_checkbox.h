#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// A check box drawn inside a fixed 22 by 22 pixel box. It keeps no value of
// its own: a click proposes the next value to onChanged, and the owner sets
// the value it decides on.
class OrvantaCompactCheckbox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 22;
    // none = mixed (only with tristate)
    using Value = std::optional<bool>;
    using OnChanged = std::function<void(Value)>;

    explicit OrvantaCompactCheckbox(QWidget *parent = nullptr);

    void setValue(Value value);
    Value value() const { return _value; }
    void setTristate(bool on);
    bool isTristate() const { return _tristate; }
    // None disables the box.
    void setOnChanged(OnChanged onChanged);
    bool isActive() const { return bool(_onChanged); }

    // The toolkit's order: unticked → ticked; ticked → unticked (mixed when
    // tristate); mixed → unticked.
    static Value nextValue(Value current, bool tristate);
    // Draws a box state into rect (the 22-pixel cell); used by the tree rows.
    static void paintBox(QPainter &painter, const QRect &cell, Value value, bool enabled, const QWidget *styleSource,
                         bool onPrimary = false);

    QSize sizeHint() const override { return {kBoxSize, kBoxSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void propose();

    Value _value = false;
    bool _tristate = false;
    OnChanged _onChanged;
};
