/*
 * Keeps a list of per-character styles in step with an editor's text. Each new text is compared
 * with the old one to find the replaced stretch, and the styles of that stretch are swapped for
 * the pending or the neighbouring style. Toggles change either the selected characters or, with a
 * bare cursor, the pending style. Runs of styled text are unpacked into this list on loading and
 * regrouped from it on reading.
 */
#include "worksheet_view/interaction/rich_text_editing_controller.h"

namespace worksheet {

// The cursor starts at the end of the text. No style entries exist yet; they are added as unstyled
// when first needed.
RichTextEditingController::RichTextEditingController(const QString &text, QObject *parent)
    : QObject(parent), _text(text), _base(int(text.size())), _extent(int(text.size()))
{
}

void RichTextEditingController::setValue(const QString &text, int base, int extent)
{
    // A pure selection change leaves the styles alone. While spans load, the styles already match
    // the new text and must not be adjusted again.
    if (!_loadingSpans && text != _text)
        adjustCharStylesForEdit(_text, text);
    _text = text;
    // Negative positions collapse to -1, meaning none; positions past the end are cut to the
    // text's length.
    _base = base < 0 ? -1 : std::min(base, int(text.size()));
    _extent = extent < 0 ? -1 : std::min(extent, int(text.size()));
    emit changed();
}

void RichTextEditingController::syncLength()
{
    while (_charStyles.size() < _text.size())
        _charStyles.append(std::nullopt);
    if (_charStyles.size() > _text.size())
        _charStyles.resize(_text.size());
}

// Pads or cuts a copy, so it can be const where syncLength changes the list itself.
QList<RichTextEditingController::Style> RichTextEditingController::alignedStyles() const
{
    QList<Style> styles = _charStyles;
    while (styles.size() < _text.size())
        styles.append(std::nullopt);
    styles.resize(_text.size());
    return styles;
}

// Treats any change as one replaced block between a common prefix and a common suffix. From "abcd"
// to "abXd" the prefix is 2 and the suffix 1, so one style is removed and one inserted at index 2,
// taken from "b" unless a style is pending.
void RichTextEditingController::adjustCharStylesForEdit(const QString &oldText, const QString &newText)
{
    if (newText.isEmpty()) {
        _charStyles.clear();
        return;
    }
    if (oldText.isEmpty()) {
        // With no old characters to inherit from, the whole new text takes the pending style,
        // which is then used up.
        _charStyles = QList<Style>(newText.size(), _pendingStyle);
        _pendingStyle.reset();
        return;
    }
    const int shorter = int(std::min(oldText.size(), newText.size()));
    int prefix = 0;
    while (prefix < shorter && oldText[prefix] == newText[prefix])
        ++prefix;
    int suffix = 0;
    // Limiting the suffix to what the prefix left keeps the two from overlapping: "aa" to "aaa"
    // gives prefix 2 and suffix 0, so nothing is removed and one style is added.
    while (suffix < shorter - prefix && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    while (_charStyles.size() < oldText.size())
        _charStyles.append(std::nullopt);
    _charStyles.resize(oldText.size());
    Style inserted;
    if (_pendingStyle) {
        // A pending style serves one edit; characters typed after it inherit it from their left
        // neighbour.
        inserted = _pendingStyle;
        _pendingStyle.reset();
    } else if (prefix >= 1) {
        inserted = _charStyles[prefix - 1];
    }
    const int removed = int(oldText.size()) - suffix - prefix;
    const int added = int(newText.size()) - prefix - suffix;
    _charStyles.remove(prefix, removed);
    for (int i = 0; i < added; ++i)
        _charStyles.insert(prefix + i, inserted);
}

void RichTextEditingController::toggleProperty(const StyleFunction &apply, const StyleTest &test, const StyleFunction &remove)
{
    const int start = selectionStart();
    const int end = selectionEnd();
    if (start < 0 || end < 0)
        return;
    syncLength();
    if (start == end) {
        // Starts from the pending style, else from the character left of the cursor, so repeated
        // toggles at the cursor build on each other.
        Style base = _pendingStyle;
        if (!base && start >= 1 && start - 1 < _charStyles.size())
            base = _charStyles[start - 1];
        const TextRunStyle style = base.value_or(TextRunStyle{});
        _pendingStyle = test(style) ? remove(style) : apply(style);
    } else {
        // The property counts as on only if every selected character has it, so a mixed selection
        // is switched on throughout first and off by the next toggle.
        bool on = true;
        for (int i = start; i < end; ++i)
            if (!test(_charStyles[i].value_or(TextRunStyle{})))
                on = false;
        for (int i = start; i < end; ++i) {
            const TextRunStyle style = _charStyles[i].value_or(TextRunStyle{});
            _charStyles[i] = on ? remove(style) : apply(style);
        }
    }
    emit changed();
}

namespace {

quint8 decorationOf(const TextRunStyle &s) { return s.decoration.value_or(TextDecorationNone); }

TextRunStyle withDecoration(TextRunStyle s, quint8 decoration)
{
    s.decoration = decoration;
    return s;
}

} // namespace

// Switching off stores an explicit weight of 400 instead of dropping the style, so such characters
// still count in hasRichStyles.
void RichTextEditingController::toggleBold()
{
    toggleProperty([](TextRunStyle s) { s.fontWeight = 700; return s; }, [](const TextRunStyle &s) { return s.fontWeight == 700; },
                   [](TextRunStyle s) { s.fontWeight = 400; return s; });
}

void RichTextEditingController::toggleItalic()
{
    toggleProperty([](TextRunStyle s) { s.italic = true; return s; }, [](const TextRunStyle &s) { return s.italic == true; },
                   [](TextRunStyle s) { s.italic = false; return s; });
}

void RichTextEditingController::toggleUnderline()
{
    toggleProperty(
        [](const TextRunStyle &s) { return withDecoration(s, quint8(decorationOf(s) | TextDecorationUnderline)); },
        [](const TextRunStyle &s) { return (decorationOf(s) & TextDecorationUnderline) != 0; },
        [](const TextRunStyle &s) {
            // Masks out the underline bit alone, so a strikethrough or overline on the same
            // character survives.
            const quint8 rest = decorationOf(s) & (TextDecorationLineThrough | TextDecorationOverline);
            return withDecoration(s, rest);
        });
}

void RichTextEditingController::toggleStrikethrough()
{
    toggleProperty(
        [](const TextRunStyle &s) { return withDecoration(s, quint8(decorationOf(s) | TextDecorationLineThrough)); },
        [](const TextRunStyle &s) { return (decorationOf(s) & TextDecorationLineThrough) != 0; },
        [](const TextRunStyle &s) {
            const quint8 rest = decorationOf(s) & (TextDecorationUnderline | TextDecorationOverline);
            return withDecoration(s, rest);
        });
}

void RichTextEditingController::clearFormatting()
{
    _charStyles = QList<Style>(_text.size(), std::nullopt);
    emit changed();
}

void RichTextEditingController::initFromSpans(const RichText &spans)
{
    QString text;
    QList<Style> styles;
    for (const TextRun &run : spans) {
        const QString part = run.text.value_or(QString());
        text += part;
        for (qsizetype i = 0; i < part.size(); ++i)
            styles.append(run.style);
    }
    // The styles go in before setValue emits changed(), so listeners find text and styles already
    // matching.
    _loadingSpans = true;
    _charStyles = styles;
    setValue(text, int(text.size()), int(text.size()));
    _loadingSpans = false;
}

RichText RichTextEditingController::toSpans()
{
    RichText spans;
    if (_text.isEmpty())
        return spans;
    syncLength();
    int start = 0;
    // Runs one step past the last character to close the final run; the length test comes first,
    // so no style is read beyond the end. "abc" with two bold characters and a plain one gives
    // "ab" and "c".
    for (int i = 1; i <= _text.size(); ++i) {
        if (i == _text.size() || !(_charStyles[i] == _charStyles[start])) {
            spans.append(TextRun{_text.mid(start, i - start), _charStyles[start]});
            start = i;
        }
    }
    return spans;
}

bool RichTextEditingController::hasRichStyles() const
{
    for (const Style &style : _charStyles)
        if (style)
            return true;
    return false;
}

} // namespace worksheet
