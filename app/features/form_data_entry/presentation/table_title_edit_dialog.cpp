/*
 * Shows and edits the settings of table titles, then writes them. The state being edited lives in
 * _form: every editor passes its input there and calls refresh, which reads the form back into the
 * placeholders, the icons, the font list and the preview. OK goes through apply, which lets the
 * form check its input and then starts an asynchronous write; the dialog closes only when that
 * write succeeds. A setting that has no single value is shown as mixed until the user gives it
 * one.
 */
#include "features/form_data_entry/presentation/table_title_edit_dialog.h"

#include "shared/presentation/font_scale.h"
#include "core/async/ui_async.h"
#include "features/form_data_entry/presentation/table_title_edit_view_model.h"
#include "features/form_data_entry/presentation/form_table_title_oriented_text.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 420;

// A small clickable icon of the dialog: a flag (bold, italic, vertical) or
// an alignment code. Drawn filled when on or chosen, outlined otherwise, at
// the strength it is given.
class TitleIcon : public QWidget {
public:
    enum class Glyph { bold, italic, vertical, left, centreAcross, right, top, centreDown, bottom };

    TitleIcon(Glyph glyph, const QString &code, const QString &tooltip, QWidget *parent)
        : QWidget(parent), _glyph(glyph), _code(code)
    {
        setToolTip(tooltip);
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
    }

    // Changes only what is painted: the widget stays 26 by 26, so a large look never shifts its
    // neighbours in the row.
    void setLook(bool filled, double strength, bool large)
    {
        _filled = filled;
        _strength = strength;
        _large = large;
        update();
    }
    void setOnClick(std::function<void()> onClick) { _onClick = std::move(onClick); }
    const QString &code() const { return _code; }
    bool isFilled() const { return _filled; }
    double strength() const { return _strength; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base handler is not called, and an icon without a handler ignores the click. A
        // release outside the icon abandons it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(_strength);
        // Within the 26 pixel widget this leaves a margin of 4 around the normal box and 2 around
        // the large one.
        const double side = _large ? 22 : 18;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        const QColor ink = palette().color(QPalette::WindowText);
        const QColor accent = palette().color(QPalette::Highlight);
        const QColor fore = _filled ? palette().color(QPalette::HighlightedText) : ink;
        if (_filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
        } else {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::NoBrush);
        }
        // Half a pixel inwards keeps the one-pixel outline inside the box and on whole pixels.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(QPen(fore, 1.6));
        p.setBrush(Qt::NoBrush);
        // The inner area for the line glyphs: with a side of 18, 3.96 comes off each edge and
        // 10.08 remains.
        const QRectF in = box.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
        QFont f = font();
        f.setPixelSize(int(side * 0.62));
        switch (_glyph) {
        case Glyph::bold:
            f.setBold(true);
            p.setFont(f);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("Ж"));
            break;
        case Glyph::italic:
            f.setItalic(true);
            p.setFont(f);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("К"));
            break;
        case Glyph::vertical:
            p.setFont(f);
            p.save();
            // The origin goes to the middle of the box before the turn, so the text rotates in
            // place and reads from bottom to top. The text rectangle below is therefore centred on
            // zero.
            p.translate(box.center());
            p.rotate(-90);
            // Two letters need a smaller font than one: 9 pixels instead of 11 for a side of 18.
            f.setPixelSize(int(side * 0.5));
            p.setFont(f);
            p.drawText(QRectF(-side / 2, -side / 2, side, side), Qt::AlignCenter, QStringLiteral("Аб"));
            p.restore();
            break;
        case Glyph::left:
        case Glyph::centreAcross:
        case Glyph::right:
            // Three lines of text at 0.15, 0.5 and 0.85 of the height. The middle one is 60% as
            // wide, so it alone shows the alignment; the full-width ones start at the left edge in
            // all three cases.
            for (int i = 0; i < 3; ++i) {
                const double w = i == 1 ? in.width() * 0.6 : in.width();
                const double y = in.top() + in.height() * (0.15 + 0.35 * i);
                double x = in.left();
                if (_glyph == Glyph::centreAcross)
                    x = in.left() + (in.width() - w) / 2;
                else if (_glyph == Glyph::right)
                    x = in.right() - w;
                p.drawLine(QPointF(x, y), QPointF(x + w, y));
            }
            break;
        case Glyph::top:
        case Glyph::centreDown:
        case Glyph::bottom: {
            // One line at the top, middle or bottom of a thin frame. The outer two are moved in by
            // 1 so that they do not merge with the frame.
            double y = in.top() + 1;
            if (_glyph == Glyph::centreDown)
                y = in.center().y();
            else if (_glyph == Glyph::bottom)
                y = in.bottom() - 1;
            p.drawLine(QPointF(in.left(), y), QPointF(in.right(), y));
            p.setPen(QPen(fore, 1));
            p.drawRect(in);
            break;
        }
        }
    }

private:
    Glyph _glyph;
    QString _code;
    bool _filled = false;
    double _strength = 1.0;
    bool _large = false;
    std::function<void()> _onClick;
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f = scaledFont(f, 0.92);
    label->setFont(f);
    return label;
}

// A narrow field that limits typing by a pattern. The decimal form takes up to four digits on each
// side of a comma or point, such as "12,5"; the whole form takes up to four digits and a minus,
// such as "-3". Both patterns accept an empty field, so a value can be cleared.
QLineEdit *numberField(QWidget *parent, bool decimal)
{
    auto *field = new QLineEdit(parent);
    field->setMaximumWidth(90);
    const QRegularExpression pattern(decimal ? QStringLiteral("\\s*\\d{0,4}([.,]\\d{0,4})?\\s*")
                                             : QStringLiteral("\\s*-?\\d{0,4}\\s*"));
    field->setValidator(new QRegularExpressionValidator(pattern, field));
    return field;
}

// An empty name stands for the theme's font and gets a readable entry in the list.
QString fontLabel(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("По умолчанию (тема)") : name;
}

} // namespace

// Each editor is filled from the form before its signal is connected, so the first values are not
// taken for edits. refresh touches nearly every widget made here, so it may run only once all of
// them exist.
TableTitleEditDialog::TableTitleEditDialog(FormTableLayoutForEntry layout, TableTitleEditTargets targets,
                                           std::shared_ptr<const TableTitleEditViewModel> titles, QWidget *parent)
    : QDialog(parent), _form(std::move(layout), std::move(targets)), _titles(std::move(titles))
{
    setWindowTitle(_form.dialogTitle());
    setWindowModality(Qt::WindowModal);

    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(_form.dialogTitle(), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont = scaledFont(headingFont, 1.15);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    // The width is fixed because horizontal scrolling is off; the extra 20 on the scroll area
    // leaves room beside the content for a vertical scroll bar.
    content->setFixedWidth(kContentWidth);
    scroll->setWidget(content);
    scroll->setMinimumWidth(kContentWidth + 20);
    outer->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // 1. The preview.
    column->addWidget(caption(QStringLiteral("Образец"), content));
    _previewBox = new QFrame(content);
    _previewBox->setObjectName(QStringLiteral("titlePreviewBox"));
    // The selector names this one frame, so the border and background are not applied to the
    // preview inside it.
    _previewBox->setStyleSheet(QStringLiteral("#titlePreviewBox { background: palette(base); border: 1px solid palette(mid); }"));
    auto *previewLayout = new QVBoxLayout(_previewBox);
    previewLayout->setContentsMargins(1, 1, 1, 1);
    _preview = new FormTableTitleOrientedText(_previewBox);
    previewLayout->addWidget(_preview);
    column->addWidget(_previewBox);

    // 2. The text.
    column->addWidget(caption(QStringLiteral("Текст"), content));
    _textCtrl = new QPlainTextEdit(content);
    _textCtrl->setPlainText(_form.text());
    // Tab moves on to the next field instead of being typed into the title.
    _textCtrl->setTabChangesFocus(true);
    _textCtrl->setFixedHeight(QFontMetrics(_textCtrl->font()).lineSpacing() * 4 + 12);
    column->addWidget(_textCtrl);
    connect(_textCtrl, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for changes made by code, so those made during a refresh are
        // ignored here.
        if (_refreshing)
            return;
        _form.setText(_textCtrl->toPlainText());
        refresh();
    });

    // 3. Size and the three flags.
    auto *flags = new QHBoxLayout;
    flags->addWidget(caption(QStringLiteral("Размер:"), content));
    _fontSizeCtrl = numberField(content, false);
    _fontSizeCtrl->setText(_form.fontSizeText());
    flags->addWidget(_fontSizeCtrl);
    flags->addSpacing(12);
    // One row per flag. The checkbox and the icon share the same toggle, so either can be clicked.
    // refresh addresses the icons by index and relies on this order: bold, italic, vertical.
    const struct {
        OrvantaCompactCheckbox **box;
        TitleIcon::Glyph glyph;
        const char16_t *tooltip;
        void (TableTitleEditForm::*toggle)();
    } flagKinds[] = {
        {&_boldBox, TitleIcon::Glyph::bold, u"Жирный", &TableTitleEditForm::toggleBold},
        {&_italicBox, TitleIcon::Glyph::italic, u"Наклонный", &TableTitleEditForm::toggleItalic},
        {&_verticalBox, TitleIcon::Glyph::vertical, u"Вертикальный", &TableTitleEditForm::toggleVertical},
    };
    for (const auto &kind : flagKinds) {
        auto *box = new OrvantaCompactCheckbox(content);
        box->setTristate(true);
        // The handlers outlive this local table, so they capture a copy of the member pointer and
        // not a reference to the row.
        auto toggle = kind.toggle;
        box->setOnChanged([this, toggle](OrvantaCompactCheckbox::Value) {
            // The mixed state cannot be chosen again: every click is a toggle.
            (_form.*toggle)();
            refresh();
        });
        *kind.box = box;
        flags->addWidget(box);
        auto *icon = new TitleIcon(kind.glyph, QString(), QString::fromUtf16(kind.tooltip), content);
        icon->setOnClick([this, toggle] {
            (_form.*toggle)();
            refresh();
        });
        _flagIcons.append(icon);
        flags->addWidget(icon);
        flags->addSpacing(6);
    }
    flags->addStretch();
    column->addLayout(flags);
    // Unlike textChanged, textEdited fires only for the user's own typing, so the line edits need
    // no _refreshing test.
    connect(_fontSizeCtrl, &QLineEdit::textEdited, this, [this](const QString &text) {
        _form.setFontSizeText(text);
        refresh();
    });

    // 4. Indent and the two alignments.
    auto *alignGrid = new QGridLayout;
    alignGrid->addWidget(caption(QStringLiteral("Отступ:"), content), 0, 0);
    _indentCtrl = numberField(content, false);
    _indentCtrl->setText(_form.indentText());
    alignGrid->addWidget(_indentCtrl, 1, 0, Qt::AlignLeft);
    connect(_indentCtrl, &QLineEdit::textEdited, this, [this](const QString &text) {
        _form.setIndentText(text);
        refresh();
    });
    // Builds one row of alignment icons and appends them to the given list, which refresh and the
    // lookup by code go through later.
    const auto iconRow = [this, content](const QList<std::tuple<TitleIcon::Glyph, QString, QString>> &icons,
                                         QList<QWidget *> &into, bool horizontal) {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        for (const auto &[glyph, code, tooltip] : icons) {
            auto *icon = new TitleIcon(glyph, code, tooltip, content);
            const QString c = code;
            // The code alone does not name the axis, since "C" is the centre in both rows; the
            // flag sends it to the right setter.
            icon->setOnClick([this, c, horizontal] { horizontal ? chooseHorizontal(c) : chooseVertical(c); });
            into.append(icon);
            row->addWidget(icon);
        }
        row->addStretch();
        return row;
    };
    alignGrid->addWidget(caption(QStringLiteral("По горизонтали"), content), 0, 1);
    alignGrid->addLayout(iconRow({{TitleIcon::Glyph::left, QStringLiteral("L"), QStringLiteral("Влево")},
                                  {TitleIcon::Glyph::centreAcross, QStringLiteral("C"), QStringLiteral("По центру")},
                                  {TitleIcon::Glyph::right, QStringLiteral("R"), QStringLiteral("Вправо")}},
                                 _horizontalIcons, true),
                         1, 1);
    alignGrid->addWidget(caption(QStringLiteral("По вертикали"), content), 0, 2);
    alignGrid->addLayout(iconRow({{TitleIcon::Glyph::top, QStringLiteral("T"), QStringLiteral("Вверх")},
                                  {TitleIcon::Glyph::centreDown, QStringLiteral("C"), QStringLiteral("По центру")},
                                  {TitleIcon::Glyph::bottom, QStringLiteral("B"), QStringLiteral("Вниз")}},
                                 _verticalIcons, false),
                         1, 2);
    column->addLayout(alignGrid);

    // 5. The font.
    column->addWidget(caption(QStringLiteral("Шрифт:"), content));
    // Stays without items until refreshFontField fills it during the first refresh.
    _fontField = new OrvantaDropdownFormField<QString>(content);
    column->addWidget(_fontField);

    // 6. Lines of text and column width.
    auto *sizes = new QGridLayout;
    sizes->addWidget(caption(QStringLiteral("Строк текста:"), content), 0, 0, Qt::AlignBottom);
    _lineCountCtrl = numberField(content, false);
    _lineCountCtrl->setText(_form.lineCountText());
    sizes->addWidget(_lineCountCtrl, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    sizes->addWidget(caption(QStringLiteral("Ширина столбца:"), content), 0, 1, Qt::AlignBottom);
    _columnWidthCtrl = numberField(content, true);
    _columnWidthCtrl->setText(_form.columnWidthText());
    sizes->addWidget(_columnWidthCtrl, 1, 1, Qt::AlignLeft | Qt::AlignBottom);
    sizes->setColumnStretch(2, 1);
    column->addLayout(sizes);
    connect(_lineCountCtrl, &QLineEdit::textEdited, this, [this](const QString &text) {
        _form.setLineCountText(text);
        refresh();
    });
    connect(_columnWidthCtrl, &QLineEdit::textEdited, this, [this](const QString &text) {
        _form.setColumnWidthText(text);
        refresh();
    });
    column->addStretch();

    // 7. The buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter in one of the line edits presses OK; in the text box it starts a new line.
    _ok->setDefault(true);
    _ok->setAutoDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_ok);
    outer->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_ok, &QPushButton::clicked, this, &TableTitleEditDialog::apply);

    // Has to come before the sizes are worked out, because it sets the height of the preview box
    // that is read below.
    refresh();
    // As high as the content, scrolling only on a small screen.
    const QScreen *where = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Nine tenths of the usable screen height, or 700 when no screen is known. A usable height of
    // 1000 gives 900, of which 120 is kept for the heading and the buttons, so the scroll area
    // asks for at most 780.
    const int available = where ? where->availableGeometry().height() * 9 / 10 : 700;
    // Room for the preview at its tallest, so typing never brings a scroll bar.
    const int previewGrowth = 120 - _previewBox->height();
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + previewGrowth + 4, available - 120));
    adjustSize();
    _textCtrl->setFocus();
}

// Finds an icon by its code, or returns null when no icon has it. The cast holds because iconRow
// puts nothing but TitleIcon objects into the list.
QWidget *TableTitleEditDialog::horizontalIcon(const QString &code) const
{
    for (QWidget *w : _horizontalIcons)
        if (static_cast<TitleIcon *>(w)->code() == code)
            return w;
    return nullptr;
}

// Searches its own list, as "C" exists on both axes and would be ambiguous in a shared one.
QWidget *TableTitleEditDialog::verticalIcon(const QString &code) const
{
    for (QWidget *w : _verticalIcons)
        if (static_cast<TitleIcon *>(w)->code() == code)
            return w;
    return nullptr;
}

// Reached from the dropdown through a queued call, since the refresh here rebuilds the list that
// the choice came from.
void TableTitleEditDialog::chooseFont(const QString &name)
{
    _form.setFontName(name);
    refresh();
}

// The form decides what the click means for its state; the icons then follow from refresh, not
// from the click itself.
void TableTitleEditDialog::chooseHorizontal(const QString &code)
{
    _form.chooseHorizontal(code);
    refresh();
}

void TableTitleEditDialog::chooseVertical(const QString &code)
{
    _form.chooseVertical(code);
    refresh();
}

// Rebuilds the font list from the form on each refresh, together with its current value and the
// handler for a choice.
void TableTitleEditDialog::refreshFontField()
{
    QList<OrvantaDropdownButton<QString>::Item> items;
    for (const QString &name : _form.fontMenuItems())
        items.append({name, fontLabel(name)});
    _fontField->setup(_form.fontDropdownValue(), items, [this](const QString &name) {
        // After the menu has closed: the list is rebuilt with the choice.
        QMetaObject::invokeMethod(this, [this, name] { chooseFont(name); }, Qt::QueuedConnection);
    });
    // The hint appears when the form has no single font to show; otherwise it is cleared, so it
    // goes away after a choice.
    _fontField->setHint(_form.fontApplies() ? std::nullopt : std::optional<QString>(QStringLiteral("Разные значения")));
}

// Brings the widgets in line with the form. The contents of the text fields are not rewritten,
// only their placeholders, so the caret and half-typed input survive a refresh on every keystroke.
void TableTitleEditDialog::refresh()
{
    _refreshing = true;
    _textCtrl->setPlaceholderText(_form.textApplies() ? QString() : QStringLiteral("Разные значения"));
    const QString dash = QStringLiteral("—");
    // A placeholder is visible only in an empty field, so the dash marks a mixed value and gives
    // way as soon as something is typed.
    _fontSizeCtrl->setPlaceholderText(_form.fontSizeApplies() ? QString() : dash);
    _indentCtrl->setPlaceholderText(_form.indentApplies() ? QString() : dash);
    _lineCountCtrl->setPlaceholderText(_form.lineCountApplies() ? QString() : dash);
    _columnWidthCtrl->setPlaceholderText(_form.columnWidthApplies() ? QString() : dash);
    // These two arrays and _flagIcons run in parallel; a new flag must take the same place in all
    // three.
    const std::optional<bool> values[] = {_form.bold(), _form.italic(), _form.vertical()};
    OrvantaCompactCheckbox *boxes[] = {_boldBox, _italicBox, _verticalBox};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setValue(values[i]);
        // Three strengths tell the states apart: 0.35 for mixed, 1.0 for on and 0.5 for off. Mixed
        // and off are both outlined, so only the strength separates them.
        const double strength = !values[i] ? 0.35 : (*values[i] ? 1.0 : 0.5);
        static_cast<TitleIcon *>(_flagIcons[i])->setLook(values[i].value_or(false), strength, false);
    }
    for (QWidget *w : _horizontalIcons) {
        auto *icon = static_cast<TitleIcon *>(w);
        // When the form's code matches no icon, none is chosen and the whole row stays outlined
        // and faint.
        const bool chosen = _form.alignHorizontal() == icon->code();
        icon->setLook(chosen, chosen ? 1.0 : 0.48, chosen);
    }
    for (QWidget *w : _verticalIcons) {
        auto *icon = static_cast<TitleIcon *>(w);
        const bool chosen = _form.alignVertical() == icon->code();
        // The chosen icon is filled, at full strength and drawn at 22 instead of 18.
        icon->setLook(chosen, chosen ? 1.0 : 0.48, chosen);
    }
    refreshFontField();
    // Uses the form's preview values, not the raw field contents, and the box height is taken from
    // the same state right after.
    _preview->setTitle(_form.previewText(), titleTextAlignFromDb(_form.previewHorizontalCode()), _form.previewStyle());
    _previewBox->setFixedHeight(int(_form.previewHeight()));
    _refreshing = false;
}

// Ends in one of three ways: a message about bad input keeps the dialog open, no changes close it
// as if cancelled, and real changes are written first.
void TableTitleEditDialog::apply()
{
    // A second press of OK while a write is running is ignored, so the same changes are not sent
    // twice.
    if (_writing)
        return;
    const auto outcome = _form.apply();
    // The outcome holds either a message or the writes, which is why std::get below cannot fail
    // once this branch has returned.
    if (const auto *message = std::get_if<QString>(&outcome)) {
        OrvantaNotice::show(this, *message);
        emit validationFailed(*message);
        return;
    }
    const TableTitleEditWrites writes = std::get<TableTitleEditWrites>(outcome);
    if (writes.isEmpty()) {
        // With nothing to write the result is Rejected, so a caller that acts on Accepted does no
        // needless work.
        reject();
        return;
    }
    // Set before the write starts and cleared in both outcomes; if the failure branch left it set,
    // OK would do nothing from then on.
    _writing = true;
    orvanta::async::whenDone(
        _titles->write(writes), this,
        [this] {
            _writing = false;
            accept();
        },
        [this](const QString &message) {
            _writing = false;
            // The same text goes to the notice and to the signal. The dialog stays open with the
            // input kept, so the user can try again.
            const QString text = QStringLiteral("Не удалось сохранить: ") + message;
            OrvantaNotice::show(this, text);
            emit writeFailed(text);
        });
}
