#pragma once

#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class OrvantaElidedLabel;
class OrvantaCompactValueMenu;

// The dense value picker: the selected item's label with a drop-down arrow
// and an underline; a click opens the compact value menu. The untyped core
// works on item indices; OrvantaDropdownButton<T> is the typed face. The
// picker keeps no value: the owner sets the new one after onChanged.
class OrvantaDropdownButtonBase : public QWidget {
    Q_OBJECT
public:
    explicit OrvantaDropdownButtonBase(QWidget *parent = nullptr);

    // With a label above the value (the form-field variant).
    void setFormFieldLabel(const std::optional<QString> &label);
    void setLabels(const QStringList &labels, int selected);
    void setHint(const std::optional<QString> &hint);
    // none: the standard 1-pixel divider line; false removes it.
    void setUnderline(bool visible);
    void setPadding(const std::optional<QMargins> &padding);
    void setOnIndexChosen(std::function<void(int)> onChosen);

    bool isActive() const;
    int selectedIndex() const { return _selected; }
    QString shownText() const;
    bool showsHint() const;
    QPointer<OrvantaCompactValueMenu> openMenu();
    QPointer<OrvantaCompactValueMenu> lastMenu() const { return _menu; }
    // The area the menu lays itself over.
    QWidget *valueArea() const { return _valueArea; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QLabel *_floating;
    QWidget *_valueArea;
    OrvantaElidedLabel *_text;
    QLabel *_arrow;
    QWidget *_line;
    QStringList _labels;
    int _selected = -1;
    std::optional<QString> _hint;
    std::optional<QString> _formLabel;
    std::function<void(int)> _onChosen;
    QPointer<OrvantaCompactValueMenu> _menu;
};

template <typename T>
class OrvantaDropdownButton : public OrvantaDropdownButtonBase {
public:
    struct Item {
        T value;
        QString label;
    };

    explicit OrvantaDropdownButton(QWidget *parent = nullptr) : OrvantaDropdownButtonBase(parent) {}

    // onChanged absent (or no items): the picker is disabled.
    void setup(std::optional<T> value, QList<Item> items, std::function<void(const T &)> onChanged)
    {
        _items = std::move(items);
        QStringList labels;
        int selected = -1;
        for (int i = 0; i < int(_items.size()); ++i) {
            labels.append(_items[i].label);
            if (selected < 0 && value && _items[i].value == *value)
                selected = i;
        }
        std::function<void(int)> chosen;
        if (onChanged)
            chosen = [this, onChanged](int index) {
                if (index >= 0 && index < int(_items.size()))
                    onChanged(_items[index].value);
            };
        setOnIndexChosen(chosen);
        setLabels(labels, selected);
    }

private:
    QList<Item> _items;
};

// The same picker inside a labelled form field.
template <typename T>
class OrvantaDropdownFormField : public OrvantaDropdownButton<T> {
public:
    explicit OrvantaDropdownFormField(QWidget *parent = nullptr) : OrvantaDropdownButton<T>(parent)
    {
        this->setUnderline(true);
    }
    void setDecoration(const QString &label, const std::optional<QString> &hint)
    {
        this->setFormFieldLabel(label);
        this->setHint(hint);
    }
};
