#pragma once

#include "worksheet/core/models/cell_format.h"
#include "worksheet/core/models/cell_value.h"
#include "worksheet/core/models/format_locale.h"
#include "worksheet/core/models/text_run.h"
#include "worksheet/core/models/cell_coordinate.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QWidget;

namespace worksheet {

class RichTextEditingController;

enum class EditState { idle, editing, committing };
enum class EditTrigger { doubleTap, f2Key, typing };

// The in-cell edit of one grid: idle → editing (startEdit) → committing →
// idle (commitEdit), or editing → idle (cancelEdit). The screen that shows
// the grid owns it; a subclass may refuse edits by overriding startEdit
// (a data-only screen refuses title cells), and listeners of changed() see
// every start, text update, commit and cancel in the order they connected.
class EditController : public QObject {
    Q_OBJECT
public:
    using CommitCallback = std::function<void(CellCoordinate cell, const std::optional<CellValue> &value,
                                              const std::optional<CellFormat> &detectedFormat)>;

    explicit EditController(QObject *parent = nullptr) : QObject(parent) {}

    EditState state() const { return _state; }
    bool isEditing() const { return _state == EditState::editing; }
    const std::optional<CellCoordinate> &editingCell() const { return _editingCell; }
    const std::optional<CellValue> &originalValue() const { return _originalValue; }
    const QString &currentText() const { return _currentText; }
    // The text the edit opened with.
    const QString &initialText() const { return _initialText; }
    const std::optional<EditTrigger> &trigger() const { return _trigger; }
    const std::optional<QPointF> &tapPosition() const { return _tapPosition; }
    const FormatLocale &formatLocale() const { return FormatLocale::enUs(); }
    int activeReferenceIndex() const { return _activeReferenceIndex; }

    // From idle only; false refuses and changes nothing.
    virtual bool startEdit(CellCoordinate cell, const std::optional<CellValue> &currentValue, const std::optional<QString> &initialText,
                           const std::optional<QPointF> &tapPosition, EditTrigger trigger);
    void updateText(const QString &text);
    // Parses the text (percentages, amounts, grouped numbers, then the value
    // reader), hands the result to the callback while committing, then
    // returns to idle.
    std::optional<CellValue> commitEdit(const CommitCallback &onCommit);
    void cancelEdit();
    bool isFormulaMode() const { return _state == EditState::editing && _currentText.startsWith(u'='); }
    bool isEditingFormula() const { return _originalValue && _originalValue->type() == CellValueType::formula; }

    // The open editor view registers these while it lives.
    RichTextEditingController *textController() const { return _textController; }
    void setTextController(RichTextEditingController *controller) { _textController = controller; }
    QWidget *editorFocusNode() const { return _editorFocus; }
    void setEditorFocusNode(QWidget *widget) { _editorFocus = widget; }
    const std::function<std::optional<RichText>()> &richTextExtractor() const { return _extractor; }
    void setRichTextExtractor(std::function<std::optional<RichText>()> extractor) { _extractor = std::move(extractor); }
    void requestEditorFocus();

    // What a commit makes of a text: the value and the format detected in it.
    static std::pair<std::optional<CellValue>, std::optional<CellFormat>> parseText(const QString &text);

signals:
    void changed();

private:
    void reset();

    EditState _state = EditState::idle;
    std::optional<CellCoordinate> _editingCell;
    std::optional<CellValue> _originalValue;
    QString _currentText;
    QString _initialText;
    std::optional<EditTrigger> _trigger;
    std::optional<QPointF> _tapPosition;
    int _activeReferenceIndex = -1;
    RichTextEditingController *_textController = nullptr;
    QPointer<QWidget> _editorFocus;
    std::function<std::optional<RichText>()> _extractor;
};

} // namespace worksheet
