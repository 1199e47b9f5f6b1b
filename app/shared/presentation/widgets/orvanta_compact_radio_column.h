#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// A vertical group of dense radio buttons with labels. The untyped core works
// on option indices; OrvantaCompactRadioColumn<T> below is the typed face.
class OrvantaCompactRadioColumnBase : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString tooltip;
    };

    explicit OrvantaCompactRadioColumnBase(QWidget *parent = nullptr);

    // Rebuilds the rows; chosen is the index of groupValue among the options
    // (none when it is not one of them); labelWidth fixes the label cell.
    void setRows(const QList<Row> &rows, std::optional<int> chosen, std::optional<int> labelWidth,
                 std::function<void(int)> onClicked);

    int rowCount() const;
    QWidget *rowWidget(int index) const;
    std::optional<int> chosen() const { return _chosen; }
    // Simulates a click on a row (the row and its circle are one target).
    void clickRow(int index);

private:
    QVBoxLayout *_layout;
    QList<QWidget *> _rows;
    std::optional<int> _chosen;
    std::function<void(int)> _onClicked;
};

template <typename T>
class OrvantaCompactRadioColumn : public OrvantaCompactRadioColumnBase {
public:
    struct Config {
        T groupValue{};
        std::function<void(const T &)> onChanged;
        QList<T> options;
        std::function<QString(const T &)> labelOf;
        std::function<QString(const T &)> tooltipOf;
        std::optional<int> labelWidth;
    };

    explicit OrvantaCompactRadioColumn(QWidget *parent = nullptr) : OrvantaCompactRadioColumnBase(parent) {}

    void setConfig(Config config)
    {
        _config = std::move(config);
        QList<Row> rows;
        std::optional<int> chosen;
        for (int i = 0; i < int(_config.options.size()); ++i) {
            const T &o = _config.options.at(i);
            rows.append({_config.labelOf ? _config.labelOf(o) : QString(),
                         _config.tooltipOf ? _config.tooltipOf(o).trimmed() : QString()});
            if (!chosen && o == _config.groupValue)
                chosen = i;
        }
        setRows(rows, chosen, _config.labelWidth, [this](int index) {
            if (!_config.onChanged || index < 0 || index >= int(_config.options.size()))
                return;
            // Copies: the owner usually answers with a new config, which
            // replaces both while the call runs.
            const auto onChanged = _config.onChanged;
            const T value = _config.options.at(index);
            onChanged(value);
        });
    }

private:
    Config _config;
};
