#pragma once

#include "worksheet/core/models/text_run.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace worksheet {

// The text of the in-cell editor with one optional character style per
// UTF-16 code unit, kept aligned with the text as it is typed and deleted,
// and a pending style for the next typed characters.
class RichTextEditingController : public QObject {
    Q_OBJECT
public:
    using Style = std::optional<TextRunStyle>;

    explicit RichTextEditingController(const QString &text = QString(), QObject *parent = nullptr);

    const QString &text() const { return _text; }
    int selectionBase() const { return _base; }
    int selectionExtent() const { return _extent; }
    int selectionStart() const { return std::min(_base, _extent); }
    int selectionEnd() const { return std::max(_base, _extent); }
    bool selectionCollapsed() const { return _base == _extent; }
    // A selection of -1, -1 stands for none.
    void setValue(const QString &text, int base, int extent);
    void setText(const QString &text) { setValue(text, int(text.size()), int(text.size())); }
    void setSelection(int base, int extent) { setValue(_text, base, extent); }

    const QList<Style> &charStyles() const { return _charStyles; }
    const Style &pendingStyle() const { return _pendingStyle; }
    void setPendingStyle(const Style &style) { _pendingStyle = style; }

    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleStrikethrough();
    void clearFormatting();

    void initFromSpans(const RichText &spans);
    RichText toSpans();
    bool hasRichStyles() const;
    // The styles brought to the text's length.
    QList<Style> alignedStyles() const;

signals:
    void changed();

private:
    using StyleFunction = std::function<TextRunStyle(const TextRunStyle &)>;
    using StyleTest = std::function<bool(const TextRunStyle &)>;
    void toggleProperty(const StyleFunction &apply, const StyleTest &test, const StyleFunction &remove);
    void adjustCharStylesForEdit(const QString &oldText, const QString &newText);
    void syncLength();

    QString _text;
    int _base = 0;
    int _extent = 0;
    QList<Style> _charStyles;
    Style _pendingStyle;
    bool _loadingSpans = false;
};

} // namespace worksheet
