/*
 * Runs the in-cell edit as a small state machine: a start is accepted only from idle, and text
 * updates, commits and cancels only while editing. A commit parses the current text into a value
 * and an optional format, hands both to the callback and then clears the edit. Each accepted call
 * emits changed() after the fields are updated, so listeners read the new state.
 */
#include "worksheet_view/interaction/edit_controller.h"

#include "worksheet/core/models/date_format_detector.h"
#include "worksheet/core/models/duration_format_detector.h"
#include "worksheet/core/models/number_format_detector.h"

#include <QTimer>
#include <QWidget>

namespace worksheet {

bool EditController::startEdit(CellCoordinate cell, const std::optional<CellValue> &currentValue,
                               const std::optional<QString> &initialText, const std::optional<QPointF> &tapPosition, EditTrigger trigger)
{
    if (_state != EditState::idle)
        return false;
    _state = EditState::editing;
    _editingCell = cell;
    _originalValue = currentValue;
    _trigger = trigger;
    _tapPosition = tapPosition;
    // An explicit initial text wins over the trigger. Without one, typing starts empty and the
    // other triggers show the cell's display value, or nothing for an empty cell.
    if (initialText)
        _currentText = *initialText;
    else if (trigger == EditTrigger::typing)
        _currentText.clear();
    else
        _currentText = currentValue ? currentValue->displayValue() : QString();
    _initialText = _currentText;
    emit changed();
    return true;
}

void EditController::updateText(const QString &text)
{
    if (_state != EditState::editing)
        return;
    _currentText = text;
    emit changed();
}

std::pair<std::optional<CellValue>, std::optional<CellFormat>> EditController::parseText(const QString &text)
{
    // The detector returns the format first and the value second, so the pair is swapped here.
    if (const auto detected = NumberFormatDetector::detect(text))
        return {detected->second, detected->first};
    const std::optional<CellValue> value = CellValue::parse(text);
    std::optional<CellFormat> format;
    if (value && value->type() == CellValueType::date)
        format = DateFormatDetector::detect(text, value->dateValue(), FormatLocale::enUs().dayFirst);
    else if (value && value->type() == CellValueType::duration)
        format = DurationFormatDetector::detect(text, value->durationValue());
    return {value, format};
}

std::optional<CellValue> EditController::commitEdit(const CommitCallback &onCommit)
{
    if (_state != EditState::editing)
        return std::nullopt;
    // Leaving the editing state before the callback makes a nested start, update, commit or cancel
    // a no-op.
    _state = EditState::committing;
    const auto [value, format] = parseText(_currentText);
    if (onCommit && _editingCell)
        onCommit(*_editingCell, value, format);
    reset();
    emit changed();
    return value;
}

void EditController::cancelEdit()
{
    if (_state != EditState::editing)
        return;
    reset();
    emit changed();
}

void EditController::reset()
{
    _state = EditState::idle;
    _editingCell.reset();
    _originalValue.reset();
    _trigger.reset();
    _tapPosition.reset();
    _currentText.clear();
    _initialText.clear();
}

void EditController::requestEditorFocus()
{
    if (!_editorFocus || _state != EditState::editing)
        return;
    // The call runs from the event loop, when the edit may have ended or the widget may be gone,
    // so the conditions are tested again.
    QTimer::singleShot(0, this, [this] {
        if (_state == EditState::editing && _editorFocus && !_editorFocus->hasFocus() && _editorFocus->isVisible())
            _editorFocus->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace worksheet
