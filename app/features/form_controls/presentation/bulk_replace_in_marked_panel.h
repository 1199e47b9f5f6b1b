#pragma once

#include "features/form_controls/data/control_replace_scope.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
template <typename T>
class OrvantaCompactRadioColumn;

// "<= Замена в выбранных": the text to find, its replacement, the scope and
// "Заменить". The hosting screen owns the texts and the scope.
class BulkReplaceInMarkedPanel : public QWidget {
    Q_OBJECT
public:
    BulkReplaceInMarkedPanel(std::function<void(ControlReplaceScope)> onScope, std::function<void()> onReplace,
                             QWidget *parent = nullptr);

    void setScope(ControlReplaceScope scope);
    void setReplaceEnabled(bool enabled);
    QLineEdit *searchField() const { return _search; }
    QLineEdit *replacementField() const { return _replacement; }
    QPushButton *replaceButton() const { return _replace; }
    OrvantaCompactRadioColumn<ControlReplaceScope> *scopes() const { return _scopes; }

private:
    std::function<void(ControlReplaceScope)> _onScope;
    QLineEdit *_search;
    QLineEdit *_replacement;
    QPushButton *_replace;
    OrvantaCompactRadioColumn<ControlReplaceScope> *_scopes;
};
