/*
 * Lays out a scope choice, two text fields and a button, and passes the user's actions to
 * callbacks. It starts with the scope set to everywhere and the button disabled until the owner
 * enables it. A scope picked by the user is shown first and then reported, whereas a call to
 * setScope from outside changes the display without calling the owner's callback.
 */
#include "features/form_controls/presentation/bulk_replace_in_marked_panel.h"

#include "shared/presentation/widgets/orvanta_compact_radio_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BulkReplaceInMarkedPanel::BulkReplaceInMarkedPanel(std::function<void(ControlReplaceScope)> onScope,
                                                   std::function<void()> onReplace, QWidget *parent)
    : QWidget(parent), _onScope(std::move(onScope))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *heading = new QLabel(QStringLiteral("<= Замена в выбранных"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *row = new QHBoxLayout;
    _scopes = new OrvantaCompactRadioColumn<ControlReplaceScope>(this);
    row->addWidget(_scopes);
    auto *fields = new QVBoxLayout;
    _search = new QLineEdit(this);
    _search->setPlaceholderText(QStringLiteral("Искать"));
    _replacement = new QLineEdit(this);
    _replacement->setPlaceholderText(QStringLiteral("Заменить на"));
    _replace = new QPushButton(QStringLiteral("Заменить"), this);
    fields->addWidget(_search);
    fields->addWidget(_replacement);
    fields->addWidget(_replace);
    fields->addStretch(1);
    row->addLayout(fields, 1);
    layout->addLayout(row);
    // The callback is copied into the connection and called without a test, so it must not be
    // empty; the scope callback may be.
    connect(_replace, &QPushButton::clicked, this, [onReplace] { onReplace(); });
    // Both calls use widgets created above, so they come last.
    setScope(ControlReplaceScope::everywhere);
    setReplaceEnabled(false);
}

// The panel keeps no copy of the scope. It selects a value by installing a complete new
// configuration, whose change handler comes back here with the picked value.
void BulkReplaceInMarkedPanel::setScope(ControlReplaceScope scope)
{
    OrvantaCompactRadioColumn<ControlReplaceScope>::Config config;
    config.groupValue = scope;
    config.options = control_replace_scope::all();
    config.labelOf = [](const ControlReplaceScope &s) { return control_replace_scope::label(s); };
    config.onChanged = [this](const ControlReplaceScope &s) {
        setScope(s);
        if (_onScope)
            _onScope(s);
    };
    _scopes->setConfig(config);
}

void BulkReplaceInMarkedPanel::setReplaceEnabled(bool enabled)
{
    _replace->setEnabled(enabled);
}
