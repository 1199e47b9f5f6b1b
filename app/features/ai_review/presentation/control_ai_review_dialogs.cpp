/*
 * Builds the three dialogs through which a review's texts leave and enter the program. The prompt
 * dialog keeps its own copy of the system prompt and the batches, and showBatch is the one place
 * that brings the text, the size note and the navigation in line with the current batch. The
 * answer dialog just shows a text. The paste dialog hands its text to the given parse function and
 * closes only when no error comes back; the success message can then be read from it. The dialogs
 * share the fixed-width font and take their field height from the parent's window once, in the
 * constructor.
 */
#include "features/ai_review/presentation/control_ai_review_dialogs.h"

#include "core/theme/presentation/app_theme.h"
#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "shared/presentation/font_scale.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Prompts and answers in a fixed-width face at the size of the program's
// text; the system's fixed font comes in points of its own choosing.
QFont exchangeTextFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Needs a theme font sized in pixels: QFont gives a pixel size of -1 for one sized in points.
    font.setPixelSize(orvantaFont(OrvantaTextStyle::bodySmall).pixelSize());
    return font;
}

QPlainTextEdit *readOnlyField(QWidget *parent, const QString &text)
{
    auto *field = new QPlainTextEdit(parent);
    field->setReadOnly(true);
    // Must follow setReadOnly, which sets the interaction flags itself; the keyboard flag lets the
    // text be selected without a mouse.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field->setFont(exchangeTextFont());
    field->setPlainText(text);
    return field;
}

} // namespace

int controlAiDialogTextHeight(const QWidget *parent, double share, int low, int high)
{
    const QWidget *window = parent ? parent->window() : nullptr;
    const int h = window ? window->height() : 800;
    return std::clamp(int(h * share), low, high);
}

// ---- prompt ----------------------------------------------------------------

QString ControlAiPromptDialog::thousandsOf(const QString &text)
{
    // Counts UTF-16 units, not bytes or model tokens: 12340 units give "12.3", and fewer than 50
    // give "0.0". The decimal point does not depend on the locale.
    return QString::number(double(text.size()) / 1000.0, 'f', 1);
}

QString ControlAiPromptDialog::previewDump(const QString &systemPrompt, const QStringList &userBatches)
{
    const int n = int(userBatches.size());
    if (n == 0)
        return {};
    // A single batch comes without the introduction and the rulers, so it equals the text
    // copyCurrent takes from the field.
    if (n == 1)
        return ControlAiPromptBuilder::buildFullPromptForFileExport(systemPrompt, userBatches[0]);
    QString out = QStringLiteral("Последовательных запросов к модели: %1 (для "
                                 "каждого одинаковый system; ниже полный "
                                 "дамп по каждому пакету user).\n\n")
                      .arg(n);
    const QString rule(72, QLatin1Char('='));
    for (int k = 0; k < n; ++k) {
        // Both arg calls apply to the heading alone, before the prompt is appended; run over the
        // joined text they could replace a "%1" that belongs to the prompt. The system prompt is
        // passed for each batch, so each block is a complete request.
        out += QLatin1Char('\n') + rule + QStringLiteral("\nЗАПРОС %1 ИЗ %2\n").arg(k + 1).arg(n) + rule
               + QStringLiteral("\n\n")
               + ControlAiPromptBuilder::buildFullPromptForFileExport(systemPrompt, userBatches[k]) + QLatin1Char('\n');
    }
    return out;
}

ControlAiPromptDialog::ControlAiPromptDialog(QString systemPrompt, QStringList userBatches, QWidget *parent)
    : QDialog(parent)
    , _system(std::move(systemPrompt))
    , _users(std::move(userBatches))
{
    setObjectName(QStringLiteral("controlAiPromptDialog"));
    const int n = int(_users.size());
    setWindowTitle(n == 1 ? QStringLiteral("Промпт") : QStringLiteral("Промпт (%1 пакетов)").arg(n));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    // The title above the prompt text in size, the size note below it.
    _title = new QLabel(windowTitle(), this);
    _title->setFont(orvantaFont(OrvantaTextStyle::dialogTitle));
    _size = new QLabel(this);
    _size->setFont(scaledFont(_size->font(), 0.9));
    _size->setStyleSheet(QStringLiteral("color: palette(mid);"));
    head->addWidget(_title);
    head->addSpacing(12);
    head->addWidget(_size);
    head->addStretch(1);
    layout->addLayout(head);
    // With one batch or none these widgets are not created and their pointers stay null, so
    // callers of the accessors must expect that.
    if (n > 1) {
        auto *nav = new QHBoxLayout;
        _previous = new QToolButton(this);
        _previous->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
        _previous->setToolTip(QStringLiteral("Предыдущий пакет"));
        _choice = new QComboBox(this);
        // Items are numbered from 1 like _current, while the list and the combo box index count
        // from 0; hence k - 1 here and i + 1 in the handler below.
        for (int k = 1; k <= n; ++k)
            _choice->addItem(
                QStringLiteral("Пакет %1 из %2  (~%3 тыс. симв.)").arg(k).arg(n).arg(thousandsOf(_users[k - 1])));
        _next = new QToolButton(this);
        _next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        _next->setToolTip(QStringLiteral("Следующий пакет"));
        connect(_previous, &QToolButton::clicked, this, [this] { showBatch(_current - 1); });
        connect(_next, &QToolButton::clicked, this, [this] { showBatch(_current + 1); });
        // activated fires only on a choice by the user, so the setCurrentIndex in showBatch does
        // not call showBatch again.
        connect(_choice, &QComboBox::activated, this, [this](int i) { showBatch(i + 1); });
        nav->addWidget(_previous);
        nav->addWidget(_choice, 1);
        nav->addWidget(_next);
        layout->addLayout(nav);
    }
    // Created empty; showBatch(1) at the end of the constructor fills it.
    _text = readOnlyField(this, {});
    _text->setFixedWidth(760);
    _text->setFixedHeight(controlAiDialogTextHeight(parent, 0.65, 320, 720));
    layout->addWidget(_text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *copyOne = new QPushButton(QStringLiteral("Копировать пакет"), this);
    connect(copyOne, &QPushButton::clicked, this, &ControlAiPromptDialog::copyCurrent);
    buttons->addWidget(copyOne);
    if (n > 1) {
        _copyAll = new QPushButton(QStringLiteral("Копировать все"), this);
        connect(_copyAll, &QPushButton::clicked, this, &ControlAiPromptDialog::copyAll);
        buttons->addWidget(_copyAll);
    }
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Has to come last, since it writes to the text field, the size note and the navigation
    // widgets.
    showBatch(1);
}

// Shows batch k, counted from 1. A number out of range goes to the nearest batch, so 0 shows the
// first and n + 1 the last.
void ControlAiPromptDialog::showBatch(int k)
{
    const int n = int(_users.size());
    // The inner max keeps the upper bound at 1 when there are no batches; value() then gives an
    // empty string where indexing would be out of range.
    _current = std::clamp(k, 1, std::max(1, n));
    _text->setPlainText(ControlAiPromptBuilder::buildFullPromptForFileExport(_system, _users.value(_current - 1)));
    // A longer batch read to its end would otherwise leave the next one scrolled down.
    _text->verticalScrollBar()->setValue(0);
    // Measures the user prompt alone, although the field shows it together with the system prompt.
    const QString size = thousandsOf(_users.value(_current - 1));
    if (n == 1)
        _size->setText(QStringLiteral("~%1 тыс. симв.").arg(size));
    else
        _size->setText(QStringLiteral("%1/%2  •  ~%3 тыс. симв. в пакете").arg(_current).arg(n).arg(size));
    // _choice stands for all three navigation widgets, which are created together.
    if (_choice) {
        _choice->setCurrentIndex(_current - 1);
        _previous->setEnabled(_current > 1);
        _next->setEnabled(_current < n);
    }
}

void ControlAiPromptDialog::copyCurrent()
{
    // Takes the text from the field, so the clipboard gets what is on screen.
    QGuiApplication::clipboard()->setText(_text->toPlainText());
    emit copied(QStringLiteral("Скопирован пакет %1.").arg(_current));
}

void ControlAiPromptDialog::copyAll()
{
    // Rebuilt from the stored batches, independent of the one being shown.
    QGuiApplication::clipboard()->setText(previewDump(_system, _users));
    emit copied(QStringLiteral("Скопированы все %1 пакетов.").arg(_users.size()));
}

// ---- answer ----------------------------------------------------------------

ControlAiAnswerDialog::ControlAiAnswerDialog(const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("controlAiAnswerDialog"));
    setWindowTitle(QStringLiteral("Ответ модели"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    _text = readOnlyField(this, text);
    _text->setFixedWidth(560);
    // A lower share and tighter bounds than in the prompt dialog: a window of 800 gives 440.
    _text->setFixedHeight(controlAiDialogTextHeight(parent, 0.55, 280, 520));
    layout->addWidget(_text, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
}

// ---- paste -----------------------------------------------------------------

ControlAiPasteDialog::ControlAiPasteDialog(const QString &initial, Parse parse, QWidget *parent)
    : QDialog(parent)
    , _parse(std::move(parse))
{
    setObjectName(QStringLiteral("controlAiPasteDialog"));
    setWindowTitle(QStringLiteral("Вставить ответ модели"));
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Вставьте JSON ответа (как от модели). Разбор "
                                           "тот же, что после запроса к ИИ."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    _text = new QPlainTextEdit(this);
    _text->setFont(exchangeTextFont());
    _text->setPlaceholderText(QStringLiteral(R"({"controls":[...], "suggested_new_controls":[...]})"));
    // initial lets the caller offer a text to start from; it is not parsed until the button is
    // pressed.
    _text->setPlainText(initial);
    _text->setMinimumHeight(controlAiDialogTextHeight(parent, 0.55, 280, 520));
    layout->addWidget(_text, 1);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("controlAiPasteError"));
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    // Hidden while there is no error, so the layout reserves no room for it.
    _error->hide();
    layout->addWidget(_error);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *fromClipboard = new QPushButton(QStringLiteral("Из буфера"), this);
    auto *parseButton = new QPushButton(QStringLiteral("Разбрать"), this);
    parseButton->setDefault(true);
    // Leaving this way does not set the success message.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fromClipboard, &QPushButton::clicked, this, &ControlAiPasteDialog::takeClipboard);
    connect(parseButton, &QPushButton::clicked, this, &ControlAiPasteDialog::parse);
    row->addWidget(cancel);
    row->addWidget(fromClipboard);
    row->addWidget(parseButton);
    layout->addLayout(row);
}

// Replaces the whole field with the clipboard text but does not parse it. A clipboard that is
// empty or holds only white space leaves the field and a shown error as they were and just sends a
// notice.
void ControlAiPasteDialog::takeClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        emit notice(QStringLiteral("Буфер обмена пуст."));
        return;
    }
    _text->setPlainText(text);
    // The error belonged to the text that has just been replaced.
    _error->clear();
    _error->hide();
}

// Runs the given function on the field's text, so that function must not be empty. On an error the
// dialog stays open with the text untouched, ready to be corrected and parsed again.
void ControlAiPasteDialog::parse()
{
    const ControlAiReviewViewModel::PasteOutcome outcome = _parse(_text->toPlainText());
    if (outcome.error) {
        _error->setText(*outcome.error);
        _error->show();
        return;
    }
    // Stored before accept(), whose signals may lead a receiver to read successMessage().
    _message = outcome.message;
    accept();
}
