#pragma once

#include <QWidget>
#include <functional>

class QLabel;

// The switch drawn in the frozen-headers row. It takes no pointer input of
// its own: the whole row is what the user clicks.
class FormTableFreezeSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScale = 0.82;
    static constexpr QRgb kTrackOn = 0xFF6DBD6D;
    static constexpr QRgb kTrackOff = 0xFFB0B0B0;
    static constexpr QRgb kThumbOn = 0xFFF5FFF5;
    static constexpr QRgb kThumbOff = 0xFFE0E0E0;

    explicit FormTableFreezeSwitch(QWidget *parent = nullptr);
    bool isOn() const { return _on; }
    void setOn(bool on);
    QColor trackColour() const;
    QColor thumbColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _on = false;
};

// «Заголовки» and its switch: keeps the table's header rows and side-title
// columns in place while scrolling. It shows the flag it is given and calls
// the action with the opposite one on a click anywhere in the row (or on
// Space while it has the focus).
class FormTableWorksheetFreezeHeadersControl : public QWidget {
    Q_OBJECT
public:
    FormTableWorksheetFreezeHeadersControl(bool enabled, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool isEnabledFlag() const { return _enabled; }
    void setFlag(bool enabled);
    QLabel *label() const { return _label; }
    FormTableFreezeSwitch *switchWidget() const { return _switch; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle();

    bool _enabled = false;
    std::function<void(bool)> _onChanged;
    QLabel *_label = nullptr;
    FormTableFreezeSwitch *_switch = nullptr;
};
