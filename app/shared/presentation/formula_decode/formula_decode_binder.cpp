/*
 * Follows the cursor through a set of text editors and turns the reference or operand under it
 * into a decoded view state. An editor's signals lead to decodeActive(), which reads the active
 * field, cuts out a candidate, lets the field's hook rewrite it and hands it to the decoder
 * through runThen; the answer comes back through setState(). A request number, and its value at
 * the last clearing, decide whether an answer still counts. Nothing is decoded until
 * registerField() and activateField() have been given the same name.
 */
#include "shared/presentation/formula_decode/formula_decode_binder.h"

#include "core/async/ui_async.h"
#include "shared/presentation/formula_decode/formula_reference_at_cursor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

FormulaDecodeBinder::FormulaDecodeBinder(std::shared_ptr<FormulaDecoder> decoder, QObject *parent)
    : QObject(parent), _decoder(std::move(decoder))
{
}

FormulaDecodeBinder::~FormulaDecodeBinder()
{
    dispose();
}

QStringList FormulaDecodeBinder::fieldNames() const
{
    QStringList names;
    for (const auto &[name, config] : _fields)
        names.append(name);
    return names;
}

bool FormulaDecodeBinder::readEditor(QObject *editor, QString &text, int &cursor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        text = line->text();
        cursor = line->cursorPosition();
        return true;
    }
    // QPlainTextEdit and QTextEdit are unrelated classes in Qt, so each needs its own cast. Null
    // or another kind of object ends in false, with text and cursor untouched.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        text = plain->toPlainText();
        cursor = plain->textCursor().position();
        return true;
    }
    if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        text = rich->toPlainText();
        cursor = rich->textCursor().position();
        return true;
    }
    return false;
}

void FormulaDecodeBinder::listen(QObject *controller)
{
    if (!controller)
        return;
    // One edit can emit several of these signals and so start several requests; the request number
    // lets just the newest answer through.
    const auto run = [this]() { decodeActive(); };
    if (auto *line = qobject_cast<QLineEdit *>(controller)) {
        connect(line, &QLineEdit::textChanged, this, run);
        connect(line, &QLineEdit::cursorPositionChanged, this, run);
        connect(line, &QLineEdit::selectionChanged, this, run);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(controller)) {
        connect(plain, &QPlainTextEdit::textChanged, this, run);
        connect(plain, &QPlainTextEdit::cursorPositionChanged, this, run);
        connect(plain, &QPlainTextEdit::selectionChanged, this, run);
    } else if (auto *rich = qobject_cast<QTextEdit *>(controller)) {
        connect(rich, &QTextEdit::textChanged, this, run);
        connect(rich, &QTextEdit::cursorPositionChanged, this, run);
        connect(rich, &QTextEdit::selectionChanged, this, run);
    }
}

void FormulaDecodeBinder::unlisten(QObject *controller)
{
    // The null signal and slot are wildcards. They also match the lambda connections made in
    // listen(), because those have this binder as their context object.
    if (controller)
        disconnect(controller, nullptr, this, nullptr);
}

void FormulaDecodeBinder::registerField(const QString &name, FormulaDecodeFieldConfig config)
{
    if (_disposed)
        return;
    for (auto &[n, existing] : _fields) {
        if (n != name)
            continue;
        if (existing.controller != config.controller) {
            unlisten(existing.controller);
            // Never twice to one controller: another field may still use it.
            bool usedElsewhere = false;
            for (const auto &[other, c] : _fields)
                if (other != name && c.controller == config.controller)
                    usedElsewhere = true;
            if (!usedElsewhere)
                listen(config.controller);
        }
        existing = std::move(config);
        return;
    }
    // Fields may share an editor. A second set of connections to it would run decodeActive() twice
    // for every signal.
    bool known = false;
    for (const auto &[other, c] : _fields)
        if (c.controller == config.controller)
            known = true;
    if (!known)
        listen(config.controller);
    _fields.append({name, std::move(config)});
}

void FormulaDecodeBinder::activateField(const QString &name)
{
    // The name is kept even if no such field is registered yet; decodeActive() then returns and
    // leaves the state as it is.
    _active = name;
    decodeActive();
}

void FormulaDecodeBinder::setState(const FormulaDecodeViewState &state)
{
    _state = state;
    emit stateChanged();
}

void FormulaDecodeBinder::decodeActive()
{
    if (_disposed || !_active)
        return;
    const FormulaDecodeFieldConfig *field = nullptr;
    for (const auto &[n, c] : _fields)
        if (n == *_active)
            field = &c;
    if (!field || !field->controller)
        return;
    QString text;
    int cursor = 0;
    if (!readEditor(field->controller, text, cursor))
        return;
    // The reference is tried first because it may contain spaces, at which the operand search
    // would cut it. The operand search also serves a cursor just behind a reference's last
    // character.
    std::optional<QString> candidate = formula_cursor::extractFormulaReferenceAtCursor(text, cursor);
    if (!candidate)
        candidate = formula_cursor::extractFormulaOperandAtCursor(text, cursor);
    auto reset = [this]() {
        // An answer still on its way belongs to text that is gone (another
        // record filled the fields): it must not come back over the blank.
        _clearedAt = _counter;
        // The mark is set before this return because a first request may be running while the
        // panel is still blank. With request 3 under way, _clearedAt becomes 3, so answer 3 is
        // dropped although it is still the newest; the next request is 4 and passes.
        if (_state.referenceText.isEmpty() && _state.decodeText.isEmpty() && !_state.error)
            return;
        setState(FormulaDecodeViewState{});
    };
    if (!candidate || candidate->isEmpty()) {
        reset();
        return;
    }
    QString toDecode = *candidate;
    // A hook that gives nullopt leaves the candidate unchanged, while one that gives blank text
    // clears the panel.
    if (field->prepareReference)
        if (auto prepared = field->prepareReference(*candidate))
            toDecode = *prepared;
    if (toDecode.trimmed().isEmpty()) {
        reset();
        return;
    }
    // Numbering starts at 1, so the initial _clearedAt of 0 holds back no answer.
    const quint64 request = ++_counter;
    FormulaDecodeRequest req;
    req.referenceText = toDecode;
    req.controlKind = field->controlKind;
    req.defaultFormName = field->defaultFormName;
    req.defaultTableName = field->defaultTableName;
    // The job gets its own share of the decoder and a copy of the request, so it reads no member
    // of the binder.
    std::shared_ptr<FormulaDecoder> decoder = _decoder;
    orvanta::async::runThen(
        this, [decoder, req]() { return decoder->decode(req); },
        [this, request](FormulaDecodeResult result) {
            if (_disposed || request != _counter || request <= _clearedAt)
                return;
            setState({result.referenceText, result.normalizedReferenceText, result.decodeText, std::nullopt});
        },
        [this, request, toDecode](const QString &error) {
            if (_disposed || request != _counter || request <= _clearedAt)
                return;
            setState({toDecode, toDecode, QString(), QStringLiteral("Ошибка расшифровки: ") + error});
        });
}

void FormulaDecodeBinder::dispose()
{
    if (_disposed)
        return;
    // Set for good: later registrations, decodes and answers return early. The last state and the
    // active name stay readable.
    _disposed = true;
    for (const auto &[n, c] : _fields)
        unlisten(c.controller);
    _fields.clear();
}
