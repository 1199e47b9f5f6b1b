/*
 * Edits a cell's text in place on top of the grid: the widget lays out and paints the text itself
 * and handles its keys, mouse and input-method events. The text and selection live in a
 * RichTextEditingController; typed, pasted and composed text goes through replaceSelection, which
 * passes the result to the EditController, and text set there from elsewhere comes back through
 * onEditControllerChanged. A key is offered to the overlay's own commands, then to the grid's
 * shortcuts, then to plain text editing. Layout works in unzoomed units, while the rectangles in
 * the inputs are zoomed.
 */
#include "worksheet_view/view/cell_editor_overlay.h"

#include "worksheet/core/formula/formula_reference_inserter.h"
#include "worksheet_view/rendering/cell_content_painter.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace worksheet {

namespace {

bool isArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

Qt::Alignment qtAlignment(CellTextAlignment alignment)
{
    switch (alignment) {
    case CellTextAlignment::center:
        return Qt::AlignHCenter;
    case CellTextAlignment::right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// Registers the overlay with the edit controller as text controller, focus node and rich text
// source; the destructor has to undo this. The text controller is a child of the widget, so it
// dies with it.
CellEditorOverlay::CellEditorOverlay(Worksheet *grid, EditController *editController, Inputs inputs)
    : QWidget(grid), _grid(grid), _edit(editController), _inputs(std::move(inputs)),
      _text(new RichTextEditingController(editController->currentText(), this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt delivers no composition events to the widget.
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    // A typed first character replaces the cell's content, so it starts
    // without styles; a formula is edited as plain text.
    if (_inputs.richText && !_inputs.richText->isEmpty() && _edit->trigger() != EditTrigger::typing && !_edit->isEditingFormula())
        _text->initFromSpans(*_inputs.richText);
    // The top offset of wrapped text is measured once and kept, so the text doesn't shift while
    // lines are added. In a cell 100 high with text 40 high, bottom alignment gives 100 - 4 - 40 =
    // 56 and the other case gives (100 - 40) / 2 = 30; text taller than the cell starts at 0.
    if (_inputs.wrapText && _inputs.verticalAlignment != CellVerticalAlignment::top) {
        const double h = unzoomedHeight();
        auto layout = makeLayout(false);
        const double height = layout->boundingRect().height();
        _initialWrapOffset = _inputs.verticalAlignment == CellVerticalAlignment::bottom ? std::max(0.0, h - 4 - height)
                                                                                        : std::max(0.0, (h - height) / 2);
    }
    _edit->setTextController(_text);
    _edit->setEditorFocusNode(this);
    _edit->setRichTextExtractor([this] { return extractRichText(); });
    connect(_edit, &EditController::changed, this, &CellEditorOverlay::onEditControllerChanged);
    connect(_text, &RichTextEditingController::changed, this, qOverload<>(&QWidget::update));
    placeWidget();
    show();
    // Focus is requested once control is back in the event loop. The edit may have ended by then,
    // so its state is checked again, and passing this as context drops the call if the overlay is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (_edit && _edit->isEditing() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
}

CellEditorOverlay::~CellEditorOverlay()
{
    if (_edit) {
        // The comparison leaves a text controller or focus node alone if another editor has
        // registered its own in the meantime.
        if (_edit->textController() == _text)
            _edit->setTextController(nullptr);
        if (_edit->editorFocusNode() == this)
            _edit->setEditorFocusNode(nullptr);
        _edit->setRichTextExtractor(nullptr);
        disconnect(_edit, nullptr, this, nullptr);
    }
}

void CellEditorOverlay::setInputs(const Inputs &inputs)
{
    // Has to be compared before _inputs is replaced. A change of size or zoom alone keeps the
    // offset measured earlier.
    const bool wrapChanged = inputs.wrapText != _inputs.wrapText || inputs.verticalAlignment != _inputs.verticalAlignment;
    _inputs = inputs;
    if (wrapChanged) {
        // Stays empty for unwrapped or top-aligned text; topInset then falls back to its own
        // values.
        _initialWrapOffset.reset();
        if (_inputs.wrapText && _inputs.verticalAlignment != CellVerticalAlignment::top) {
            const double h = unzoomedHeight();
            const double height = makeLayout(false)->boundingRect().height();
            _initialWrapOffset = _inputs.verticalAlignment == CellVerticalAlignment::bottom ? std::max(0.0, h - 4 - height)
                                                                                            : std::max(0.0, (h - height) / 2);
        }
    }
    placeWidget();
    if (_edit && _edit->isEditing() && !hasFocus())
        QTimer::singleShot(0, this, [this] {
            if (_edit && _edit->isEditing() && !hasFocus())
                setFocus(Qt::OtherFocusReason);
        });
    update();
}

QFont CellEditorOverlay::baseFont() const { return WorksheetThemeData::gridFont(_inputs.fontFamily, _inputs.fontSize); }

double CellEditorOverlay::lineHeight() const { return QFontMetricsF(baseFont()).height(); }

// The cell rectangle is in zoomed pixels, so a cell 40 pixels high at zoom 2 counts as 20 units
// here. Zoom must not be zero.
double CellEditorOverlay::unzoomedHeight() const { return _inputs.cellRect.height() / _inputs.zoom; }

double CellEditorOverlay::topInset() const
{
    if (_inputs.wrapText)
        return _initialWrapOffset.value_or(4);
    const double h = unzoomedHeight();
    const double H = lineHeight();
    switch (_inputs.verticalAlignment) {
    case CellVerticalAlignment::bottom:
        return std::max(0.0, h - 4 - H);
    case CellVerticalAlignment::middle:
        return std::max(0.0, (h - H) / 2);
    default:
        return 4;
    }
}

// Gives the unzoomed width available to the text. The box counts as at least 60 wide before
// indent, margin and 4 units of padding come off: with indent plus margin 6, a box 200 pixels wide
// at zoom 2 leaves 100 - 6 - 4 = 90, and a very narrow one 50.
double CellEditorOverlay::textWidth() const
{
    const double z = _inputs.zoom;
    const double w = std::max(60.0, _inputs.cellRect.width() / z);
    const double m = _inputs.indent + _inputs.innerMargin;
    double width;
    if (_inputs.wrapText || !_inputs.editingRect)
        width = w - m - 4;
    else
        width = std::max(60.0, _inputs.editingRect->width() / z) - m - 4;
    width = std::max(0.0, width);
    if (!_inputs.wrapText && _inputs.visibleRightEdge) {
        // Room in zoomed pixels between the text's left side and the visible edge. With the edge
        // at 150, the cell at 20, a margin of 6 and zoom 2, it is 150 - 32 = 118, which caps the
        // width at 59. If no room is left, the width stays uncapped.
        const double g = *_inputs.visibleRightEdge - (_inputs.cellRect.left() + m * z);
        if (g > 0)
            width = std::min(width, g / z);
    }
    return width;
}

// Builds a fresh layout that painting, caret placement and hit testing share, so that they agree
// on where each character is. Without limits, wrapped lines take their width from the cell alone
// and ignore the visible edge; the initial wrap offset is measured that way.
std::unique_ptr<QTextLayout> CellEditorOverlay::makeLayout(bool withLimits) const
{
    QString shown = _text->text();
    const int caret = _text->selectionEnd();
    if (!_preedit.isEmpty() && caret >= 0)
        shown.insert(caret, _preedit);
    // QTextLayout breaks lines at the separator character, not at a newline. One character
    // replaces one, so text offsets stay valid.
    shown.replace(u'\n', QChar::LineSeparator);
    const QFont font = baseFont();
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option(qtAlignment(_inputs.textAlignment));
    option.setWrapMode(_inputs.wrapText ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    const QList<RichTextEditingController::Style> styles = _text->alignedStyles();
    for (int i = 0; i < styles.size(); ++i) {
        // Styles are indexed by position in the stored text, so those from the caret on move past
        // the composed text. With the caret at 3 and two composed characters, style 2 stays at 2
        // and style 3 goes to 5.
        const int at = (!_preedit.isEmpty() && i >= caret) ? i + int(_preedit.size()) : i;
        ranges.append({at, 1, CellContentPainter::charFormat(font, _inputs.textColor, styles[i])});
    }
    if (!_preedit.isEmpty()) {
        QTextCharFormat underline = CellContentPainter::charFormat(font, _inputs.textColor, std::nullopt);
        underline.setFontUnderline(true);
        ranges.append({caret, int(_preedit.size()), underline});
    }
    layout->setFormats(ranges);
    const double width = textWidth();
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        if (_inputs.wrapText) {
            line.setLineWidth(withLimits ? width : std::max(0.0, std::max(60.0, _inputs.cellRect.width() / _inputs.zoom) - _inputs.indent - 8));
        } else {
            // The first width makes the line measurable and applies the alignment; only a line
            // that doesn't fit is then widened to its natural width.
            line.setLineWidth(width);
            // A line longer than the field scrolls inside it.
            if (line.naturalTextWidth() > width)
                line.setLineWidth(line.naturalTextWidth() + 1);
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void CellEditorOverlay::placeWidget()
{
    // Unwrapped text may spread over the wider editing rectangle, but the height is still the
    // cell's own. paintEvent picks its box by the same rule and the two must stay in step.
    const QRectF box = (!_inputs.wrapText && _inputs.editingRect) ? *_inputs.editingRect : _inputs.cellRect;
    const QRectF view(box.left() + _inputs.headerOffset.x(), box.top() + _inputs.headerOffset.y(), box.width(),
                      unzoomedHeight() * _inputs.zoom);
    setGeometry(view.toAlignedRect());
}

void CellEditorOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box = (!_inputs.wrapText && _inputs.editingRect) ? *_inputs.editingRect : _inputs.cellRect;
    // The widget sits on whole pixels while the box may not. A box at 10.4 gives a widget at 10,
    // and this offset of 0.4 puts the drawing back in its exact place.
    const QPointF origin = QPointF(box.left() + _inputs.headerOffset.x(), box.top() + _inputs.headerOffset.y()) - QPointF(geometry().topLeft());
    p.translate(origin);
    const double z = _inputs.zoom;
    p.fillRect(QRectF(0, 0, box.width(), unzoomedHeight() * z),
               _inputs.backgroundColor ? QColor::fromRgba(*_inputs.backgroundColor) : QColor(Qt::transparent));
    p.scale(z, z);
    const double left = _inputs.indent + _inputs.innerMargin;
    const double top = topInset();
    const double width = textWidth();
    // The 2 extra units keep a caret at the end of a full line from being cut off.
    p.setClipRect(QRectF(left, 0, width + 2, unzoomedHeight()));
    auto layout = makeLayout();
    const QPointF at(left - _scrollX, top);
    QList<QTextLayout::FormatRange> selections;
    const int start = _text->selectionStart();
    const int end = _text->selectionEnd();
    if (start >= 0 && end > start) {
        QTextCharFormat selected;
        selected.setBackground(QColor(0, 0, 0, 77));
        selections.append({start, end - start, selected});
    }
    layout->draw(&p, at, selections);
    if (hasFocus() && end >= 0) {
        // While text is being composed, the caret is drawn behind it, although the stored
        // selection doesn't move.
        const int caret = _text->selectionExtent() + int(_preedit.size());
        const QTextLine line = layout->lineForTextPosition(std::min(caret, int(layout->text().size())));
        if (line.isValid()) {
            const double x = line.cursorToX(caret);
            const QFontMetricsF metrics(baseFont());
            // The painter is scaled, so dividing by the zoom keeps the caret 1.5 pixels wide at
            // any zoom.
            p.fillRect(QRectF(at.x() + x, at.y() + line.y() + (line.height() - metrics.height()) / 2, 1.0 / z * 1.5,
                              metrics.ascent() + metrics.descent()),
                       Qt::black);
        }
    }
}

// Scrolls unwrapped text just far enough to show the caret. With a width of 90 and the caret at
// 120, the scroll becomes 120 - 90 + 1 = 31; if the caret then goes to 20, the scroll becomes 20.
void CellEditorOverlay::ensureCaretVisible()
{
    if (_inputs.wrapText)
        return;
    auto layout = makeLayout();
    const QTextLine line = layout->lineAt(0);
    if (!line.isValid())
        return;
    const double x = line.cursorToX(std::max(0, _text->selectionExtent()));
    const double width = textWidth();
    if (x - _scrollX > width)
        _scrollX = x - width + 1;
    else if (x < _scrollX)
        _scrollX = x;
    // Comes last so that text which has become short enough to fit drops any scroll left from
    // before.
    if (line.naturalTextWidth() <= width)
        _scrollX = 0;
}

// Turns an unzoomed point in the widget into a text offset by undoing the inset and scroll that
// paintEvent applies. A point above the text falls on the first line, one below it on the last.
int CellEditorOverlay::offsetAt(QPointF unzoomed) const
{
    auto layout = makeLayout();
    const QPointF local = unzoomed - QPointF(_inputs.indent + _inputs.innerMargin - _scrollX, topInset());
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() + line.height() || i == layout->lineCount() - 1)
            return std::min(int(_text->text().size()), line.xToCursor(local.x()));
    }
    return int(_text->text().size());
}

std::optional<int> CellEditorOverlay::hitTestTapPosition() const
{
    if (!_edit->tapPosition() || _text->text().isEmpty())
        return std::nullopt;
    // The tap is in the same zoomed coordinates as the cell rectangle: a tap at 140 in a cell that
    // starts at 100 is 20 units in at zoom 2.
    const QPointF point = (*_edit->tapPosition() - _inputs.cellRect.topLeft()) / _inputs.zoom;
    return offsetAt(point);
}

void CellEditorOverlay::placeInitialSelection()
{
    const int length = int(_text->text().size());
    if (length == 0)
        return;
    // Typing puts the caret after the text already entered, so the next key continues it. F2
    // selects everything, so the next key replaces it. A double tap puts the caret where the tap
    // fell, or at the end for a formula or when there is no usable tap. An absent trigger counts
    // as typing.
    switch (_edit->trigger().value_or(EditTrigger::typing)) {
    case EditTrigger::typing:
        _text->setSelection(length, length);
        break;
    case EditTrigger::f2Key:
        _text->setSelection(0, length);
        break;
    case EditTrigger::doubleTap:
        if (_edit->isEditingFormula()) {
            _text->setSelection(length, length);
        } else {
            const int at = hitTestTapPosition().value_or(length);
            _text->setSelection(at, at);
        }
        break;
    }
    ensureCaretVisible();
}

void CellEditorOverlay::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Only the first focus sets the selection; when focus returns later, the user's caret must
    // stay where it was.
    if (!_focusedOnce) {
        _focusedOnce = true;
        placeInitialSelection();
    }
    update();
}

// Refusing the focus change makes Qt pass Tab on to keyPressEvent, where it commits the edit.
bool CellEditorOverlay::focusNextPrevChild(bool) { return false; }

// Reduces rich text to a style for the whole cell, carried by one run without text. Runs of bold
// "ab" and plain "c" give a single bold run. Only the first run counts: if it has no style, the
// result is empty whatever follows.
std::optional<RichText> CellEditorOverlay::extractCellLevelStyle(const RichText &spans)
{
    if (spans.isEmpty())
        return std::nullopt;
    if (spans.size() == 1 && (!spans.first().text || spans.first().text->isEmpty()))
        return spans.first().style ? std::optional<RichText>(spans) : std::nullopt;
    if (!spans.first().style)
        return std::nullopt;
    return RichText{TextRun{std::nullopt, spans.first().style}};
}

std::optional<RichText> CellEditorOverlay::extractRichText() const
{
    // Styles on the characters win. Otherwise a formula keeps just the cell-level style it came
    // with, because its text is edited as plain text.
    if (_text->hasRichStyles())
        return _text->toSpans();
    if (_edit && _edit->isEditingFormula() && _inputs.richText)
        return extractCellLevelStyle(*_inputs.richText);
    return std::nullopt;
}

// Decides whether an arrow in a formula picks a cell or moves the caret. It picks a cell where a
// reference can begin: in "=A1+" the caret follows an operator, in "=A1" it follows a digit and
// the arrow is left to the caret.
bool CellEditorOverlay::shouldInterceptArrowKey() const
{
    if (!_text->selectionCollapsed())
        return false;
    // Once an arrow has been pressed, further arrows aren't intercepted until the text changes.
    // Otherwise, walking left through "=A1+B2" would start picking cells as soon as the caret
    // stood behind the plus.
    if (_text->text() == _textAtLastArrow)
        return false;
    const int caret = _text->selectionExtent();
    if (caret == 0)
        return true;
    if (caret == 1 && _text->text().startsWith(u'='))
        return true;
    if (caret > 0 && caret <= _text->text().size())
        return QStringLiteral("=+-*/^&<>!,(;").contains(_text->text()[caret - 1]);
    return false;
}

// Returns true when the key is used up; false lets keyPressEvent offer it to the next stage. A
// commit or cancel may destroy the overlay, so those branches return without touching a member
// again.
bool CellEditorOverlay::handleKeyEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    if (command) {
        if (key == Qt::Key_B) {
            _text->toggleBold();
            return true;
        }
        if (key == Qt::Key_I) {
            _text->toggleItalic();
            return true;
        }
        if (key == Qt::Key_U) {
            _text->toggleUnderline();
            return true;
        }
        if (key == Qt::Key_S && shift) {
            _text->toggleStrikethrough();
            return true;
        }
    }
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (key == Qt::Key_F4 && _edit->isFormulaMode()) {
        const QList<FormulaToken> tokens = _grid ? _grid->formulaConfig().tokenize(_text->text()) : QList<FormulaToken>();
        const std::optional<FormulaEdit> edit = FormulaReferenceInserter::cycleAbsoluteRelative(_text->selectionExtent(), _text->text(), tokens);
        // With no reference to change at the caret, F4 remains available to the grid's shortcuts.
        if (!edit)
            return false;
        _text->setValue(edit->text, edit->caret, edit->caret);
        pushText();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Alt+Enter adds a line only in a wrapping cell; elsewhere it commits like plain Enter.
        if ((mods & Qt::AltModifier) && _inputs.wrapText) {
            insertNewline();
            return true;
        }
        commitAndNavigate(0, shift ? -1 : 1);
        return true;
    }
    // Qt commonly reports Shift+Tab as Backtab, so either form moves one column back.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        commitAndNavigate(shift || key == Qt::Key_Backtab ? -1 : 1, 0);
        return true;
    }
    if (isArrow(key)) {
        if (_edit->isFormulaMode() && shouldInterceptArrowKey()) {
            _textAtLastArrow = _text->text();
            if (_grid)
                _grid->onFormulaArrowKey(key, shift);
            return true;
        }
        // In a plain value the arrows commit and move to the neighbour, so Right passes column 1
        // and row 0.
        if (!_edit->isFormulaMode() && !_edit->isEditingFormula()) {
            _textAtLastArrow = _text->text();
            const int dc = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
            const int dr = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
            commitAndNavigate(dc, dr);
            return true;
        }
        // Here the formula keeps the arrow. Left and Right go on to the later stages, where
        // editText moves the caret, while Up and Down are swallowed so that they don't reach the
        // grid.
        _textAtLastArrow = _text->text();
        return key == Qt::Key_Up || key == Qt::Key_Down;
    }
    return false;
}

void CellEditorOverlay::keyPressEvent(QKeyEvent *event)
{
    // Handling a key can end the edit and delete this widget, so the guard is checked before
    // members are used again.
    QPointer<CellEditorOverlay> self(this);
    if (handleKeyEvent(event)) {
        event->accept();
        return;
    }
    if (!self)
        return;
    if (_grid && _grid->handleShortcutKey(event)) {
        event->accept();
        return;
    }
    if (!self)
        return;
    if (editText(event))
        event->accept();
    else
        event->ignore();
}

// Replaces the selected text, or inserts at the caret when nothing is selected; an empty string
// deletes. In "hello" with 1 to 3 selected, "XY" gives "hXYlo" with the caret at 3.
void CellEditorOverlay::replaceSelection(const QString &inserted)
{
    QString text = _text->text();
    const int start = std::max(0, _text->selectionStart());
    const int end = std::max(start, _text->selectionEnd());
    text.replace(start, end - start, inserted);
    const int caret = start + int(inserted.size());
    _text->setValue(text, caret, caret);
    pushText();
}

// Handles plain editing keys. A key that has nothing to do, such as Backspace at the start, still
// returns true so that it isn't passed on to the grid.
bool CellEditorOverlay::editText(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const int length = int(_text->text().size());
    int base = std::max(0, _text->selectionBase());
    int extent = std::max(0, _text->selectionExtent());
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (_text->selectionCollapsed()) {
            if (extent == 0)
                return true;
            // Selecting the neighbouring character first lets the same replacement serve both a
            // caret and a selection.
            _text->setSelection(extent - 1, extent);
        }
        replaceSelection(QString());
        return true;
    case Qt::Key_Delete:
        if (_text->selectionCollapsed()) {
            if (extent >= length)
                return true;
            _text->setSelection(extent, extent + 1);
        }
        replaceSelection(QString());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // Without Shift, an arrow only collapses a selection to its edge: from 2 to 5, Left goes
        // to 2 and Right to 5. With Shift, the base stays fixed and the extent moves.
        if (!shift && !_text->selectionCollapsed()) {
            const int to = step < 0 ? _text->selectionStart() : _text->selectionEnd();
            _text->setSelection(to, to);
        } else {
            extent = std::clamp(extent + step, 0, length);
            _text->setSelection(shift ? base : extent, extent);
        }
        ensureCaretVisible();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Goes to the ends of the whole text, also when it is wrapped over several lines.
        extent = event->key() == Qt::Key_Home ? 0 : length;
        _text->setSelection(shift ? base : extent, extent);
        ensureCaretVisible();
        return true;
    }
    default:
        break;
    }
    if (command && event->key() == Qt::Key_A) {
        _text->setSelection(0, length);
        return true;
    }
    if (command && (event->key() == Qt::Key_C || event->key() == Qt::Key_X)) {
        if (!_text->selectionCollapsed()) {
            QGuiApplication::clipboard()->setText(_text->text().mid(_text->selectionStart(), _text->selectionEnd() - _text->selectionStart()));
            if (event->key() == Qt::Key_X)
                replaceSelection(QString());
        }
        return true;
    }
    if (command && event->key() == Qt::Key_V) {
        QString pasted = QGuiApplication::clipboard()->text();
        // An unwrapped cell is edited on one line, so pasted "a\r\nb" becomes "a b".
        if (!_inputs.wrapText)
            pasted.replace(u'\n', u' ').remove(u'\r');
        replaceSelection(pasted);
        return true;
    }
    if (command || (mods & Qt::AltModifier))
        return false;
    const QString typed = event->text();
    // Control characters are no text to insert, so keys that produce them are left unhandled.
    if (typed.isEmpty() || typed.at(0).unicode() <= 31 || typed.at(0).unicode() == 127)
        return false;
    replaceSelection(typed);
    return true;
}

void CellEditorOverlay::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text is kept apart from the stored text and only shown by makeLayout; the edit
    // controller sees nothing of it until it is committed.
    _preedit = event->preeditString();
    if (!event->commitString().isEmpty())
        replaceSelection(event->commitString());
    update();
    event->accept();
}

QVariant CellEditorOverlay::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImSurroundingText:
        return _text->text();
    case Qt::ImCursorPosition:
        // The extent is the moving end of the selection and the base its fixed end; they are equal
        // when nothing is selected.
        return _text->selectionExtent();
    case Qt::ImAnchorPosition:
        return _text->selectionBase();
    case Qt::ImCursorRectangle:
        return QRect(0, 0, 1, height());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void CellEditorOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must come before the selection is set: the first focus runs placeInitialSelection, which
    // would otherwise overwrite the clicked position.
    setFocus(Qt::MouseFocusReason);
    const int at = offsetAt(event->position() / _inputs.zoom);
    if (event->modifiers() & Qt::ShiftModifier)
        _text->setSelection(_text->selectionBase(), at);
    else
        _text->setSelection(at, at);
    event->accept();
}

void CellEditorOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The base set by the press stays fixed, so a drag can extend the selection in either
    // direction.
    _text->setSelection(_text->selectionBase(), offsetAt(event->position() / _inputs.zoom));
    ensureCaretVisible();
}

void CellEditorOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    _text->setSelection(0, int(_text->text().size()));
}

void CellEditorOverlay::pushText()
{
    ensureCaretVisible();
    // updateText can signal a change straight back to onEditControllerChanged; the flag keeps that
    // from resetting the text that is just being pushed.
    _updating = true;
    if (_edit)
        _edit->updateText(_text->text());
    _updating = false;
    update();
}

void CellEditorOverlay::onEditControllerChanged()
{
    if (!_edit || !_edit->isEditing())
        return;
    // Text that already matches is left alone, so a notification without new text doesn't disturb
    // the selection.
    if (!_updating && _text->text() != _edit->currentText()) {
        _text->setText(_edit->currentText());
        update();
    }
}

// Takes the column step first, while the grid's method takes the row step first, hence the swapped
// arguments in the callback. Does nothing when no cell is being edited.
void CellEditorOverlay::commitAndNavigate(int columnDelta, int rowDelta)
{
    if (!_edit || !_edit->editingCell())
        return;
    // Read before the commit, since the result depends on the edit still being active. The
    // callback holds copies and a guarded grid pointer rather than this, so it doesn't rely on the
    // overlay still existing.
    const std::optional<RichText> rich = extractRichText();
    QPointer<Worksheet> grid = _grid;
    _edit->commitEdit([grid, rich, rowDelta, columnDelta](CellCoordinate cell, const std::optional<CellValue> &value,
                                                          const std::optional<CellFormat> &format) {
        if (grid)
            grid->commitAndNavigate(cell, value, rowDelta, columnDelta, format, rich);
    });
}

void CellEditorOverlay::insertNewline() { replaceSelection(QStringLiteral("\n")); }

void CellEditorOverlay::cancel()
{
    // Copied to a local because cancelling may delete the overlay; the grid is told only after the
    // edit controller has dropped the edit.
    QPointer<Worksheet> grid = _grid;
    if (_edit)
        _edit->cancelEdit();
    if (grid)
        grid->cancelFromEditor();
}

} // namespace worksheet
