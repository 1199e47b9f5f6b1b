#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/dropdown/orvanta_compact_value_menu.h"
#include "shared/presentation/widgets/orvanta_elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

OrvantaDropdownButtonBase::OrvantaDropdownButtonBase(QWidget *parent)
    : QWidget(parent), _floating(new QLabel(this)), _valueArea(new QWidget(this)), _text(new OrvantaElidedLabel(_valueArea)),
      _arrow(new QLabel(_valueArea)), _line(new QWidget(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _floating->setFont(orvantaFont(OrvantaTextStyle::labelSmall));
    _floating->hide();
    outer->addWidget(_floating);
    auto *row = new QHBoxLayout(_valueArea);
    row->setSpacing(4);
    _text->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    row->addWidget(_text, 1);
    _arrow->setText(QStringLiteral("▾"));
    _arrow->setFixedWidth(20);
    _arrow->setAlignment(Qt::AlignCenter);
    row->addWidget(_arrow);
    outer->addWidget(_valueArea);
    _line->setFixedHeight(1);
    _line->setAutoFillBackground(true);
    QPalette pal = _line->palette();
    pal.setColor(QPalette::Window, OrvantaColors::divider);
    _line->setPalette(pal);
    outer->addWidget(_line);
    setPadding(std::nullopt);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

void OrvantaDropdownButtonBase::setFormFieldLabel(const std::optional<QString> &label)
{
    _formLabel = label;
    refresh();
}

void OrvantaDropdownButtonBase::setLabels(const QStringList &labels, int selected)
{
    _labels = labels;
    _selected = selected;
    refresh();
}

void OrvantaDropdownButtonBase::setHint(const std::optional<QString> &hint)
{
    _hint = hint;
    refresh();
}

void OrvantaDropdownButtonBase::setUnderline(bool visible)
{
    _line->setVisible(visible);
}

void OrvantaDropdownButtonBase::setPadding(const std::optional<QMargins> &padding)
{
    _valueArea->layout()->setContentsMargins(padding.value_or(orvantaTheme(this).dropdownFieldPadding));
}

void OrvantaDropdownButtonBase::setOnIndexChosen(std::function<void(int)> onChosen)
{
    _onChosen = std::move(onChosen);
    refresh();
}

bool OrvantaDropdownButtonBase::isActive() const
{
    return bool(_onChosen) && !_labels.isEmpty();
}

bool OrvantaDropdownButtonBase::showsHint() const
{
    return _selected < 0;
}

QString OrvantaDropdownButtonBase::shownText() const
{
    return _text->fullText();
}

void OrvantaDropdownButtonBase::refresh()
{
    const bool active = isActive();
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    const bool hasValue = _selected >= 0 && _selected < _labels.size();
    QPalette pal = _text->palette();
    if (hasValue) {
        _text->setFullText(_labels.at(_selected));
        pal.setColor(QPalette::WindowText, OrvantaColors::onSurface);
    } else {
        _text->setFullText(_hint.value_or(QString()));
        pal.setColor(QPalette::WindowText, withOpacity(OrvantaColors::onSurface, 0.58));
    }
    _text->setPalette(pal);
    QPalette arrowPal = _arrow->palette();
    arrowPal.setColor(QPalette::WindowText, active ? OrvantaColors::onSurface : OrvantaColors::disabled);
    _arrow->setPalette(arrowPal);
    // The form field's label floats above a chosen value.
    _floating->setVisible(_formLabel.has_value() && hasValue);
    _floating->setText(_formLabel.value_or(QString()));
    if (_formLabel && !hasValue && !_hint)
        _text->setFullText(*_formLabel);
}

QPointer<OrvantaCompactValueMenu> OrvantaDropdownButtonBase::openMenu()
{
    if (!isActive())
        return nullptr;
    QPointer<OrvantaDropdownButtonBase> self(this);
    _menu = OrvantaCompactValueMenu::open(_valueArea, _labels, _selected, [self](int index) {
        if (self && self->_onChosen)
            self->_onChosen(index);
    });
    return _menu;
}

void OrvantaDropdownButtonBase::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _valueArea->geometry().contains(event->position().toPoint()))
        openMenu();
}

void OrvantaDropdownButtonBase::keyPressEvent(QKeyEvent *event)
{
    if (isActive() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}
