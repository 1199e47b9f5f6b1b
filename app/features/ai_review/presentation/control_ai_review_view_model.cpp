/*
 * Prepares prompts for an AI check of the listed controls, sends them to a chat model batch by
 * batch, and turns its answer into edits and new controls. A run goes from run() through
 * submitPreparation() on the executor to afterPreparation(), which looks up the key, and then to
 * sendBatch(), which calls itself again after each answered batch until endRunning() clears up.
 * What the screen shows lives in _state, changed on the UI thread and announced by publish(); _run
 * holds the data of one run and exists only while requests are being made. Background jobs work on
 * copies, and their callbacks check that the view model is alive and not closed before touching
 * it. An answer can also be pasted by hand, which fills the same result fields without a request.
 */
#include "features/ai_review/presentation/control_ai_review_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/ai_review/domain/control_ai_prompt_texts.h"
#include "features/ai_review/data/control_ai_review_wire.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <limits>
#include <mutex>

// Hints of the chat client arrive on its worker; the latest one waits here
// until the UI thread takes it, so a fast stream posts one event at a time.
struct ControlAiHintMailbox {
    // Guards the fields below: put() runs on the chat worker, while detach() and the queued event
    // run on the UI thread.
    std::mutex mutex;
    // Null once detached. Hints that arrive after that are stored but never posted.
    ControlAiReviewViewModel *target = nullptr;
    std::optional<ControlAiInferenceHint> latest;
    // True from the moment an event is queued until that event starts to run. Hints put in between
    // only replace the latest one.
    bool posted = false;
    std::function<void(const ControlAiInferenceHint &)> apply;

    // The caller passes the mailbox's own shared pointer so that the queued event keeps the
    // mailbox alive, even if the view model has replaced it by then.
    void put(const ControlAiInferenceHint &hint, const std::shared_ptr<ControlAiHintMailbox> &self)
    {
        std::lock_guard lock(mutex);
        latest = hint;
        // The hint is already stored at this point, so an event that is still queued will deliver
        // it. If hints A, B and C arrive before the UI thread gets its turn, only C is shown.
        if (posted || !target)
            return;
        posted = true;
        QMetaObject::invokeMethod(
            target,
            [self] {
                std::optional<ControlAiInferenceHint> taken;
                std::function<void(const ControlAiInferenceHint &)> fn;
                {
                    // The lock covers only the taking of the hint. The callback publishes state,
                    // and a listener that closes the view model would reach detach() and wait for
                    // this same mutex forever.
                    std::lock_guard lock(self->mutex);
                    self->posted = false;
                    if (!self->target)
                        return;
                    taken.swap(self->latest);
                    // A copy, so that the function stays valid while it runs even if detach()
                    // clears the original.
                    fn = self->apply;
                }
                if (taken && fn)
                    fn(*taken);
            },
            Qt::QueuedConnection);
    }
    // Run by close(), by endRunning() and before each new batch. An event already in the queue
    // then finds no target and does nothing.
    void detach()
    {
        std::lock_guard lock(mutex);
        target = nullptr;
        apply = nullptr;
    }
};

namespace {

const QStringList &sixRelations()
{
    return ControlValidator::allowedRelations();
}

// Characters as thousands with one decimal and a dot: 28460 gives "28.5".
QString thousands(qint64 chars)
{
    return QString::number(double(chars) / 1000.0, 'f', 1);
}

// What one batch's worker hands back: the answer, or why there is none.
struct BatchOutcome {
    // Set only when the request returned normally. Otherwise either the cancelled flag or the
    // error text explains the absence.
    std::optional<ControlAiReviewResult> result;
    bool cancelled = false;
    QString error;
};

// Result of the background key lookup. The callback tests missingText first and dereferences the
// key only when that text is empty.
struct ApiKeyLookup {
    std::optional<QString> key;
    QString missingText; // empty when there is a key
};

// A relative key file is looked for in the user's configuration folder, not
// beside the program, where one might expect it: the text names the place.
QString missingApiKeyText(const ControlAiConfig &config)
{
    QString text = QStringLiteral("Нет API-ключа: задайте ORVANTA_CONTROL_AI_API_KEY или controlAi.apiKeyFile в "
                                  "orvanta.config.json.");
    const QString path = LlmControlReviewClient::apiKeyFilePath(config);
    // With no path configured, or with a file that exists but gave no key, there is no missing
    // file to name, so the general hint is returned alone.
    if (path.isEmpty() || QFileInfo::exists(path))
        return text;
    const QString file = config.apiKeyFile.trimmed();
    // An absolute path needs no explanation of where it is counted from. A relative one gets the
    // folder as well.
    if (QFileInfo(file).isAbsolute())
        return text + QStringLiteral(" Файл ключа %1 не найден.").arg(QDir::toNativeSeparators(path));
    return text + QStringLiteral(" Файл ключа «%1» не найден в папке %2 (относительный путь controlAi.apiKeyFile "
                                 "отсчитывается от неё).")
                      .arg(file, QDir::toNativeSeparators(LlmControlReviewClient::keyDirectory()));
}

} // namespace

ControlAiReviewViewModel::ControlAiReviewViewModel(std::shared_ptr<FormControlsViewModel> controls,
                                                   ControlAiReviewServices services, QObject *parent)
    : QObject(parent), _controls(std::move(controls)), _services(std::move(services))
{
    _state.programVersion = _services.programVersion;
}

// close() may already have been called; it does its work once, so calling it again here is
// harmless.
ControlAiReviewViewModel::~ControlAiReviewViewModel()
{
    close();
}

// Stops the work without waiting for it. The closed flag goes up first, so nothing below can emit
// a state change. Then the token is cancelled, the client closed and the mailbox detached, because
// a worker may still hold shared copies of all three.
void ControlAiReviewViewModel::close()
{
    if (_closed)
        return;
    _closed = true;
    if (_state.cancelToken)
        _state.cancelToken->cancel();
    if (_run && _run->client)
        _run->client->close();
    if (_hints)
        _hints->detach();
}

// The single place that emits stateChanged. Code that changes _state has to call it afterwards, or
// the screen keeps showing the old values.
void ControlAiReviewViewModel::publish()
{
    if (!_closed)
        emit stateChanged();
}

void ControlAiReviewViewModel::setOnlyMarked(bool flag)
{
    // Locked during a run, so that the choice on screen stays the one the prompts were built from.
    // Setting an equal value emits nothing.
    if (_state.running || _state.onlyMarked == flag)
        return;
    _state.onlyMarked = flag;
    publish();
}

// Allowed during a run, unlike the two setters around it, because the preparation of prompts does
// not read this flag.
void ControlAiReviewViewModel::setShowAll(bool flag)
{
    if (_state.showAll == flag)
        return;
    _state.showAll = flag;
    publish();
}

void ControlAiReviewViewModel::setMode(ControlAiReviewPromptMode mode)
{
    if (_state.running || _state.mode == mode)
        return;
    _state.mode = mode;
    publish();
}

void ControlAiReviewViewModel::setError(const std::optional<QString> &error)
{
    _state.error = error;
    publish();
}

// ---- items and texts -----------------------------------------------------

ControlAiBatch ControlAiReviewViewModel::selectedItems(const FormControlsReady &list, bool onlyMarked)
{
    // A comment search across all kinds can list records of different kinds, so list.kind does not
    // hold for each row and the kind is inferred from the record. A blank search text does not
    // count as such a search.
    const bool everywhere = list.commentSearchEverywhere && !list.commentSubstring.trimmed().isEmpty();
    const auto kindOf = [&](const ControlRecord &r) {
        return everywhere ? FormControlsRepository::inferImportKind(r) : list.kind;
    };
    ControlAiBatch items;
    // With the flag on but nothing marked, the whole list is taken. The result is empty in marked
    // mode only when no listed record carries a marked id, or when the list itself is empty.
    if (onlyMarked && !list.markedForDeleteIds.isEmpty()) {
        // The order of the list is kept, not the order of marking. Records without an id cannot be
        // matched to a mark and are left out.
        for (const ControlRecord &r : list.controls)
            if (r.id && list.markedForDeleteIds.contains(*r.id))
                items.append({kindOf(r), r});
        return items;
    }
    for (const ControlRecord &r : list.controls)
        items.append({kindOf(r), r});
    return items;
}

// Character budget of one batch. With the default of 28000, the full mode gets 28000, coverageGaps
// 42000 and expressionSemantics 84000. A configured 50000 would give expressionSemantics 150000,
// which the cap brings down to 120000.
int ControlAiReviewViewModel::effectiveBatchChars(ControlAiReviewPromptMode mode, qint64 maxUserCharsPerBatch)
{
    constexpr qint64 kCap = 120000;
    // Zero or a negative setting means the default.
    const qint64 m = maxUserCharsPerBatch > 0 ? maxUserCharsPerBatch : 28000;
    qint64 budget = m;
    switch (mode) {
    case ControlAiReviewPromptMode::expressionSemantics:
        // Tests for overflow before multiplying, since signed overflow is undefined behaviour. A
        // value too large to triple stays as it is and is cut by the cap anyway.
        budget = m > std::numeric_limits<qint64>::max() / 3 ? m : 3 * m;
        break;
    case ControlAiReviewPromptMode::coverageGaps:
        budget = m > std::numeric_limits<qint64>::max() - m / 2 ? m : m + m / 2;
        break;
    case ControlAiReviewPromptMode::full:
        break;
    }
    // The cap is applied while the value is still 64-bit, so the narrowing to int cannot lose
    // anything.
    return int(std::min(budget, kCap));
}

// Counts the UTF-16 units of the user messages only; the system prompt is not included. Two
// batches of 30000 and 12000 characters are reported as 2 requests and 42.0 thousand in total.
QString ControlAiReviewViewModel::batchSummaryText(const QStringList &userBatches)
{
    qint64 total = 0;
    for (const QString &b : userBatches)
        total += b.size();
    if (userBatches.size() == 1)
        return QStringLiteral("1 запрос (~%1 тыс. симв.)").arg(thousands(total));
    return QStringLiteral("%1 запроса (~%2 тыс. симв. суммарно)").arg(userBatches.size()).arg(thousands(total));
}

QString ControlAiReviewViewModel::basenameWithoutExt(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is part of the name, so ".notes" stays whole, while "a.b.txt" becomes
    // "a.b".
    return dot > 0 ? name.left(dot) : name;
}

// Joins the chosen files in the order of the paths. Files that are missing, unreadable or blank
// are skipped, and only a failed open is logged, so one bad file does not stop the preparation.
// The result is empty when no file gave text.
QString ControlAiReviewViewModel::loadSelectedMethodologyText(const QStringList &paths)
{
    QStringList parts;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            AppLogger::instance().error(QStringLiteral("controlAi methodology read: ") + path, kLogTag,
                                        file.errorString());
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (text.isEmpty())
            continue;
        // Accepts both kinds of separator. With neither present the maximum is -1, and mid(0)
        // takes the whole path as the name.
        const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        const QString name = basenameWithoutExt(path.mid(cut + 1));
        parts.append(QStringLiteral("### Методичка: ") + name + QStringLiteral("\n\n") + text);
    }
    return parts.join(QStringLiteral("\n\n---\n\n"));
}

// Case and outer spaces do not matter. Any text that is not one of the two names below, including
// an empty one, counts as intraTable.
FormControlKind ControlAiReviewViewModel::kindFromAiString(const QString &text)
{
    const QString k = text.trimmed().toLower();
    if (k == QLatin1String("intertable"))
        return FormControlKind::interTable;
    if (k == QLatin1String("interform"))
        return FormControlKind::interForm;
    return FormControlKind::intraTable;
}

FormControlOrigin ControlAiReviewViewModel::originForReview(const ControlAiControlReview &review,
                                                            const QList<ControlRecord> &listed)
{
    // Needed before the loop: two empty optionals compare equal, so a review without an id would
    // otherwise match the first listed record that has none.
    if (!review.controlId)
        return FormControlOrigin::main;
    for (const ControlRecord &r : listed)
        if (r.id == review.controlId)
            return r.origin;
    // The reviewed control may have left the list since the run, for example after a change of
    // filter.
    return FormControlOrigin::main;
}

QString ControlAiReviewViewModel::verdictName(ControlAiVerdict verdict)
{
    return controlAiVerdictName(verdict);
}

QString ControlAiReviewViewModel::simplifiedJson(const ControlAiReviewResult &result)
{
    return control_ai_review_wire::simplifiedReviewJson(result);
}

// ---- applying suggestions to the editor ----------------------------------

namespace {

// Shared gate of both apply methods. It keeps a suggestion for one control from overwriting the
// fields of another that is open in the editor. An editor with no saved control is refused too,
// because an empty id never equals a set one.
std::optional<QString> applyRefusal(const ControlAiControlReview &review, const std::optional<qint64> &editingId)
{
    if (!review.controlId)
        return QStringLiteral("У контроля нет id — нечего фокусировать.");
    if (editingId != review.controlId)
        return QStringLiteral("Сначала кликните по строке результата, чтобы открыть контроль в редакторе.");
    return std::nullopt;
}

} // namespace

ControlAiApplyOutcome ControlAiReviewViewModel::applySuggestedFix(const ControlAiControlReview &review,
                                                                  const ControlAiSuggestedFix &fix,
                                                                  const std::optional<qint64> &editingId,
                                                                  ControlAiEditorFields &fields)
{
    // Only the passed fields are changed; nothing is stored. The user still has to save, as the
    // success message says.
    if (const auto refused = applyRefusal(review, editingId))
        return {false, 0, *refused};
    int count = 0;
    // Takes a suggestion only if it has text and differs from the field, so an absent part of the
    // fix never clears what is there. The count feeds the message: a new left side with an
    // unchanged right side counts as one.
    const auto take = [&count](const std::optional<QString> &suggested, QString &field) {
        const QString text = suggested.value_or(QString()).trimmed();
        if (!text.isEmpty() && text != field) {
            field = text;
            ++count;
        }
    };
    take(fix.leftExpression, fields.left);
    take(fix.rightExpression, fields.right);
    take(fix.cycl, fields.cycl);
    const QString relation = fix.relation.value_or(QString()).trimmed();
    // The relation must also be one of those the validator allows. Another value is ignored, and
    // the rest of the fix still applies.
    if (!relation.isEmpty() && relation != fields.relation && sixRelations().contains(relation)) {
        fields.relation = relation;
        ++count;
    }
    if (count == 0)
        return {false, 0, QStringLiteral("Все поля уже совпадают с предложением.")};
    return {true, count, QStringLiteral("Применено полей: %1. Проверьте и нажмите «Сохранить».").arg(count)};
}

ControlAiApplyOutcome ControlAiReviewViewModel::applyFieldReplacement(const ControlAiControlReview &review,
                                                                      const ControlAiFieldReplacement &replacement,
                                                                      const std::optional<qint64> &editingId,
                                                                      ControlAiEditorFields &fields)
{
    if (const auto refused = applyRefusal(review, editingId))
        return {false, 0, *refused};
    const QString side = replacement.side.trimmed().toLower();
    // Points into the caller's fields, so the final assignment through it edits the chosen side
    // directly.
    QString *field = nullptr;
    QString sideWord;
    if (side == QLatin1String("left")) {
        field = &fields.left;
        sideWord = QStringLiteral("Левое");
    } else if (side == QLatin1String("right")) {
        field = &fields.right;
        sideWord = QStringLiteral("Правое");
    } else {
        return {false, 0, QStringLiteral("В предложении нет side=left/right.")};
    }
    const QString from = replacement.fromOperand.trimmed();
    const QString to = replacement.toOperandSuggestion.trimmed();
    if (from.isEmpty() || to.isEmpty())
        return {false, 0, QStringLiteral("Предложение неполное (from/to).")};
    // The search is exact and case-sensitive, and runs on the current text of the editor, which
    // may have been changed since the answer came.
    const qsizetype at = field->indexOf(from);
    if (at < 0)
        return {false, 0, QStringLiteral("Фрагмент «%1» не найден в текущем тексте поля.").arg(from)};
    QString changed = *field;
    // Replaces the first occurrence only, and on a copy: in "a + b + a", changing "a" to "c" gives
    // "c + b + a".
    changed.replace(at, from.size(), to);
    // Happens when both operands are the same text; reporting success would then be misleading.
    if (changed == *field)
        return {false, 0, QStringLiteral("Замена не изменила текст.")};
    *field = changed;
    return {true, 1, QStringLiteral("Заменено в поле «%1 выражение». Не забудьте «Сохранить».").arg(sideWord)};
}

// ---- proposals -------------------------------------------------------------

std::optional<QString> ControlAiReviewViewModel::proposalProblem(const ControlAiSuggestedControl &suggestion) const
{
    // The context comes from the preparation of a run. Before that, an empty return means that the
    // proposal was not checked, not that it passed.
    if (!_state.validationCtx)
        return std::nullopt;
    ControlRecord record = suggestion.toControlRecord();
    record.origin = FormControlOrigin::main;
    ControlValidator validator;
    if (validator.validate(record, *_state.validationCtx, kindFromAiString(suggestion.kind)))
        return std::nullopt;
    return validator.lastError().value_or(QStringLiteral("не прошло проверку"));
}

void ControlAiReviewViewModel::saveSuggestedAsDraft(const ControlAiSuggestedControl &suggestion,
                                                    std::function<void(const QString &)> done)
{
    // Refusals call done at once, before this method returns. The outcome of the insert arrives
    // later, so callers must cope with both.
    if (!_state.validationCtx)
        return done(QStringLiteral("Контекст валидации не готов — запустите проверку."));
    const FormControlKind kind = kindFromAiString(suggestion.kind);
    ControlRecord record = suggestion.toControlRecord();
    record.origin = FormControlOrigin::ai;
    // The proposal is stored as a new record, so an id or user name carried over from the answer
    // must not reach the insert.
    record.id.reset();
    record.userName.reset();
    ControlValidator validator;
    if (!validator.validate(record, *_state.validationCtx, kind))
        return done(QStringLiteral("Не сохранено: ")
                    + validator.lastError().value_or(QStringLiteral("не прошло проверку.")));
    // This is a factory, copied so that the job can create its repository on the executor without
    // touching the view model.
    const auto store = _services.controls;
    QPointer<ControlAiReviewViewModel> self(this);
    orvanta::async::whenDone(
        _services.executor->submit([store, record, kind] { return store()->insertControl(record, kind); }), this,
        [self, done](qint64 id) {
            if (self && !self->_closed)
                done(QStringLiteral("Сохранено как контроль #%1 (тип ИИ). Обновите список, чтобы увидеть.").arg(id));
        },
        [self, done](const QString &error) {
            // Logged before the check for a closed view model, so a failed write leaves a trace
            // even when nobody is there to show it to.
            AppLogger::instance().error(QStringLiteral("controlAi save suggested"), kLogTag, error);
            if (self && !self->_closed)
                done(QStringLiteral("Ошибка сохранения: ") + error);
        });
}

void ControlAiReviewViewModel::focusReview(const ControlAiControlReview &review,
                                           std::function<void(const std::optional<QString> &)> done)
{
    // Returns without calling done, so a caller cannot rely on the callback for a review that has
    // no id.
    if (!review.controlId)
        return;
    QPointer<ControlAiReviewViewModel> self(this);
    _controls->focusControlBySavedId(*review.controlId, [self, done](const FormControlsViewModel::Message &m) {
        if (!self || self->_closed)
            return;
        // An empty message means success. The counter, unlike a flag, changes each time, so
        // focusing the same row twice is still seen as a new request.
        if (!m) {
            ++self->_state.revealCounter;
            self->publish();
        }
        done(m);
    });
}

// ---- methodology -----------------------------------------------------------

void ControlAiReviewViewModel::scheduleMethodologyListLoad(bool force)
{
    const auto session = _services.session ? _services.session() : std::nullopt;
    if (!session || !_services.methodology)
        return;
    // Skips a load that is already under way or a list already held for this year. A change of
    // year or the force flag gets past the second case; only force gets past the first.
    if (!force && ((_state.methodologyLoaded && _state.methodologyYear == session->year) || _state.methodologyLoading))
        return;
    _state.methodologyLoading = true;
    const int year = session->year;
    const auto lister = _services.methodology;
    QPointer<ControlAiReviewViewModel> self(this);
    // The loading flag is set before this wait, so calls made in the meantime do not queue a
    // second load.
    orvanta::async::afterFrame(this, [self, lister, year] {
        if (!self)
            return;
        orvanta::async::runThen(
            self.data(),
            [lister, year] {
                // A failed listing becomes an empty list and counts as loaded, so it is not tried
                // again until the year changes or a load is forced.
                try {
                    return lister()->listForYear(year);
                } catch (const std::exception &e) {
                    AppLogger::instance().error(QStringLiteral("controlAi methodology list load"), kLogTag,
                                                exceptionText(e));
                    return QList<MethodologyFile>();
                }
            },
            [self, year](QList<MethodologyFile> files) {
                if (!self || self->_closed)
                    return;
                ControlAiReviewState &s = self->_state;
                s.methodologyFiles = files;
                s.methodologyYear = year;
                s.methodologyLoaded = true;
                s.methodologyLoading = false;
                QStringList kept;
                // Drops chosen paths that the new list no longer has and keeps the order of the
                // rest. Otherwise they would stay selected with no row left to switch them off.
                for (const QString &p : s.selectedMethodologyPaths)
                    if (std::any_of(files.begin(), files.end(), [&](const MethodologyFile &f) { return f.path == p; }))
                        kept.append(p);
                s.selectedMethodologyPaths = kept;
                self->publish();
            },
            [self](const QString &) {
                // Without this reset the flag would block each later load that is not forced.
                if (self)
                    self->_state.methodologyLoading = false;
            });
    });
}

// A newly chosen path goes to the end, so the order of choosing is the order of the texts in the
// prompt.
void ControlAiReviewViewModel::toggleMethodology(const QString &path)
{
    if (_state.running)
        return;
    if (_state.selectedMethodologyPaths.contains(path))
        _state.selectedMethodologyPaths.removeAll(path);
    else
        _state.selectedMethodologyPaths.append(path);
    publish();
}

// ---- preparing -------------------------------------------------------------

ControlAiPromptWork ControlAiReviewViewModel::preparePromptWork(
    const ControlAiBatch &items, ControlAiReviewPromptMode mode, const ControlAiReviewSession &session,
    const QString &programVersion, const QStringList &methodologyPaths, FormControlsRepository &controls,
    ControlAiPromptBuilder &builder, FormTableLayoutLoader &layouts)
{
    // Runs on the executor, so it works only from its arguments. The caller owns the repository,
    // the builder and the loader for the length of the call.
    ControlAiPromptWork work;
    ControlValidationContext context;
    try {
        // Each control section needs this context, so a failure here ends the preparation with a
        // message instead of a partial prompt.
        context = controls.loadControlValidationContext();
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("controlAi validation ctx"), kLogTag, exceptionText(e));
        work.errorMessage = QStringLiteral("Контекст проверки: ") + exceptionText(e);
        return work;
    }
    // Files are read only in modes that use them.
    const QString methodology = includeMethodology(mode) ? loadSelectedMethodologyText(methodologyPaths) : QString();
    const QString header = builder.buildContextHeader(programVersion.isEmpty() ? QStringLiteral("—") : programVersion,
                                                      session.year, ControlAiPromptTexts::localDatabaseLine(session.year));
    work.systemPrompt = ControlAiPromptBuilder::buildSystemPrompt(mode);
    const QString catalog = includeTableCatalog(mode) ? builder.buildTableCatalogForControls(items, context) : QString();
    QList<ControlAiBatch> batches =
        ControlAiPromptBuilder::batchItems(items, effectiveBatchChars(mode, session.config.maxUserCharsPerBatch));
    // An empty selection still makes one request, which asks for new controls only. refusal() has
    // already turned it down in expressionSemantics mode, where there would be nothing to check.
    if (batches.isEmpty())
        batches.append(ControlAiBatch());
    ControlValidator validator;
    const ControlAiConfig &ai = session.config;
    const int n = int(batches.size());
    for (int k = 0; k < n; ++k) {
        const ControlAiBatch &batch = batches[k];
        QStringList parts;
        // Repeated in each batch, because each is sent as a separate request with no memory of the
        // others.
        parts.append(builder.buildGlobalPrefix(header, methodology, mode, catalog));
        std::optional<QString> uncovered;
        if (mode != ControlAiReviewPromptMode::expressionSemantics)
            uncovered = builder.uncoveredSectionForIntraTableBatch(layouts, batch);
        // One builder serves all batches, so its glossary is begun anew here. The sections and
        // neighbours are built next, and the glossary text is requested after them, although it
        // stands before the sections in the message.
        builder.beginAxisGlossaryBatch();
        QStringList sections;
        for (const ControlAiBatchItem &item : batch)
            sections.append(builder.buildControlSection(item.first, item.second, context, validator));
        if (ai.includeAxisNeighbors && !batch.isEmpty())
            builder.appendBatchAxisNeighbors(batch, int(ai.maxAxisNeighborsPerTable), int(ai.axisNeighborRadius));
        const QString glossary = builder.buildAxisDedupGlossarySection();
        if (batch.isEmpty())
            parts.append(QStringLiteral("## Контроли не выбраны\nЗапрос без конкретных контролей: предложи только "
                                        "новые контроли (`suggested_new_controls`) на основе общего контекста и "
                                        "методички."));
        else
            parts.append(QStringLiteral("## Пакет %1 из %2").arg(k + 1).arg(n));
        if (uncovered)
            parts.append(*uncovered);
        if (!glossary.isEmpty())
            parts.append(glossary);
        // Final order of a message: prefix, batch heading, uncovered part, glossary, control
        // sections. Empty optional parts are left out, so no stray blank blocks appear.
        parts += sections;
        work.userBatches.append(parts.join(QStringLiteral("\n\n")));
    }
    work.validationCtx = context;
    return work;
}

// Returns the reason not to start, or nothing. The two output arguments may be filled even when
// the last check refuses, so use them only after an empty return.
std::optional<QString> ControlAiReviewViewModel::refusal(ControlAiBatch &items, ControlAiReviewSession &session) const
{
    const auto current = _services.session ? _services.session() : std::nullopt;
    if (!current)
        return QStringLiteral("Нет сессии");
    const FormControlsReady *list = _controls->ready();
    if (!list)
        return QStringLiteral("Список контролей не готов");
    session = *current;
    items = selectedItems(*list, _state.onlyMarked);
    if (items.isEmpty() && _state.mode == ControlAiReviewPromptMode::expressionSemantics)
        return _state.onlyMarked ? QStringLiteral("Отметьте строки (Ctrl+клик) или отключите «Только отмеченные».")
                                 : QStringLiteral("Нет контролей в текущем фильтре.");
    return std::nullopt;
}

// Copies what the job needs while still on the UI thread. Later changes to the state do not affect
// a preparation already queued.
void ControlAiReviewViewModel::submitPreparation(const ControlAiBatch &items, const ControlAiReviewSession &session,
                                                 std::function<void(const ControlAiPromptWork &)> done)
{
    const ControlAiReviewServices s = _services;
    const ControlAiReviewPromptMode mode = _state.mode;
    const QString version = _state.programVersion;
    const QStringList paths = includeMethodology(mode) ? _state.selectedMethodologyPaths : QStringList();
    QPointer<ControlAiReviewViewModel> self(this);
    orvanta::async::whenDone(
        s.executor->submit([s, items, mode, session, version, paths] {
            // Created inside the job and held in locals, so they outlive the references passed to
            // preparePromptWork().
            const auto controls = s.controls();
            const auto builder = s.promptBuilder();
            const auto layouts = s.layouts();
            return preparePromptWork(items, mode, session, version, paths, *controls, *builder, *layouts);
        }),
        this,
        [self, done](ControlAiPromptWork work) {
            if (self && !self->_closed)
                done(work);
        },
        [self, done](const QString &error) {
            AppLogger::instance().error(QStringLiteral("controlAi prepare"), kLogTag, error);
            if (!self || self->_closed)
                return;
            // A job that failed outright is handed on in the same form as a failed preparation, so
            // callers check errorMessage and nothing else.
            ControlAiPromptWork failed;
            failed.errorMessage = error;
            done(failed);
        });
}

// Builds the prompts for display only. It does not set the running flag, and done is called only
// on success; errors go to the state.
void ControlAiReviewViewModel::preparePrompt(std::function<void(const ControlAiPromptWork &)> done)
{
    if (_state.running)
        return;
    ControlAiBatch items;
    ControlAiReviewSession session;
    if (const auto refused = refusal(items, session))
        return setError(refused);
    QPointer<ControlAiReviewViewModel> self(this);
    submitPreparation(items, session, [self, done](const ControlAiPromptWork &work) {
        // self needs no check here: submitPreparation() calls back only while the view model is
        // alive and open.
        if (work.errorMessage)
            return self->setError(work.errorMessage);
        self->setError(std::nullopt);
        done(work);
    });
}

// ---- running ---------------------------------------------------------------

bool ControlAiReviewViewModel::canCancel() const
{
    // False once the token is cancelled, so a second cancel has no effect while the first is still
    // being carried out.
    return _state.running && _state.cancelToken && !_state.cancelToken->isCancelled();
}

void ControlAiReviewViewModel::run()
{
    if (_state.running || _closed)
        return;
    ControlAiBatch items;
    ControlAiReviewSession session;
    if (const auto refused = refusal(items, session))
        return setError(refused);
    // Created before the preparation so that cancel() works during it. The preparation does not
    // look at the token; sendBatch(0) finds it cancelled before any request goes out.
    _state.cancelToken = std::make_shared<ControlAiCancelToken>();
    _state.running = true;
    // The old answer is dropped at the start, so a failed run cannot be taken for the result of
    // the previous one.
    _state.error.reset();
    _state.result.reset();
    _state.rawAnswer.clear();
    _state.batchSummary.reset();
    _state.progressText = QStringLiteral("Подготовка…");
    _state.progress.reset();
    publish();
    QPointer<ControlAiReviewViewModel> self(this);
    submitPreparation(items, session,
                      [self, session](const ControlAiPromptWork &work) { self->afterPreparation(work, session); });
}

void ControlAiReviewViewModel::afterPreparation(const ControlAiPromptWork &work, const ControlAiReviewSession &session)
{
    if (work.errorMessage)
        return endRunning(std::nullopt, work.errorMessage);
    // Kept even if the run goes no further, since checking and saving proposals depend on it.
    _state.validationCtx = work.validationCtx;
    _state.batchSummary = batchSummaryText(work.userBatches);
    const ControlAiConfig &ai = session.config;
    if (!ai.enabled) {
        endRunning(std::nullopt, std::nullopt);
        // Must follow endRunning(), which overwrites the raw answer. That call has already
        // published, so a second publish is needed.
        _state.rawAnswer = kDisabledText;
        return publish();
    }
    if (ai.chatCompletionsUrl.trimmed().isEmpty() || ai.model.trimmed().isEmpty())
        return endRunning(std::nullopt, QStringLiteral("Не заданы controlAi.chatCompletionsUrl или controlAi.model."));
    // From here the existence of _run marks a live run. endRunning() removes it, and callbacks
    // that arrive later see that and stop.
    _run.emplace();
    _run->work = work;
    _run->config = ai;
    publish();
    const QString root = session.applicationRoot;
    QPointer<ControlAiReviewViewModel> self(this);
    orvanta::async::runThen(
        this,
        [root, ai] {
            ApiKeyLookup lookup;
            // Done in the background because the lookup may read a file.
            lookup.key = LlmControlReviewClient::resolveApiKey(root, ai);
            if (!lookup.key || lookup.key->isEmpty())
                lookup.missingText = missingApiKeyText(ai);
            return lookup;
        },
        [self](const ApiKeyLookup &lookup) {
            if (!self || self->_closed || !self->_run)
                return;
            if (!lookup.missingText.isEmpty())
                return self->endRunning(std::nullopt, lookup.missingText);
            self->_run->apiKey = *lookup.key;
            // A supplied factory takes precedence; without one the standard client is made. The
            // same client serves all batches of the run.
            self->_run->client = self->_services.makeClient ? self->_services.makeClient()
                                                            : std::make_shared<LlmControlReviewClient>();
            self->sendBatch(0);
        },
        [self](const QString &error) {
            if (self && !self->_closed && self->_run)
                self->endRunning(std::nullopt, error);
        });
}

// Sends one batch and continues from its callback, so requests never overlap and results stay in
// order. With three batches the calls are 0, 1, 2 and then 3, where the last merges the three
// results and ends the run.
void ControlAiReviewViewModel::sendBatch(int index)
{
    Run &run = *_run;
    const int n = int(run.work.userBatches.size());
    if (index >= n) {
        // Merged into a local before endRunning(), which destroys the run that the reference
        // points to.
        const ControlAiReviewResult merged = ControlAiReviewResult::merge(run.done);
        return endRunning(merged, std::nullopt);
    }
    const std::shared_ptr<ControlAiCancelToken> token = _state.cancelToken;
    // Catches a cancel made during the preparation, the key lookup or the previous request.
    // Batches already answered are merged and kept beside the message.
    if (!token || token->isCancelled()) {
        AppLogger::instance().info(QStringLiteral("controlAi cancelled by user"), kLogTag);
        return endRunning(run.done.isEmpty() ? std::nullopt
                                             : std::optional(ControlAiReviewResult::merge(run.done)),
                          QStringLiteral("Запрос отменён."));
    }
    _state.progressText = n == 1 ? QStringLiteral("Запрос к модели…")
                                 : QStringLiteral("Пакет %1 из %2: запрос к модели…").arg(index + 1).arg(n);
    _state.progress.reset();
    publish();

    // Cuts off the previous batch, so that a late hint from it cannot replace the progress text
    // just set.
    if (_hints)
        _hints->detach();
    _hints = std::make_shared<ControlAiHintMailbox>();
    _hints->target = this;
    // Capturing this is enough: the function runs on the UI thread, and the destructor detaches
    // the mailbox through close() before the object goes away.
    _hints->apply = [this](const ControlAiInferenceHint &hint) {
        if (_closed || !_state.running)
            return;
        _state.progressText = hint.text;
        _state.progress = hint.progress;
        publish();
    };
    // The worker gets its own copies and shared pointers, because _run may be destroyed while the
    // request is still going on.
    const std::shared_ptr<ControlAiHintMailbox> mailbox = _hints;
    const std::shared_ptr<LlmControlReviewClient> client = run.client;
    const QString key = run.apiKey;
    const ControlAiConfig config = run.config;
    const QString system = run.work.systemPrompt;
    const QString user = run.work.userBatches[index];
    QPointer<ControlAiReviewViewModel> self(this);
    orvanta::async::runThen(
        this,
        [client, token, key, config, system, user, mailbox]() -> BatchOutcome {
            BatchOutcome out;
            try {
                // Exceptions are turned into an outcome here so that the callback can still keep
                // the batches that succeeded. The failure handler of runThen ends the run with no
                // result.
                out.result = client->reviewSingleBatch(
                    key, *token, config, [mailbox](const ControlAiInferenceHint &h) { mailbox->put(h, mailbox); },
                    system, user);
            } catch (const ControlAiCancelledException &) {
                out.cancelled = true;
            } catch (const std::exception &e) {
                // A cancelled request may also end as an ordinary error. The token tells the two
                // apart, so the user sees a cancellation and not a network message.
                out.cancelled = token->isCancelled();
                out.error = exceptionText(e);
            }
            return out;
        },
        [self, index](BatchOutcome outcome) {
            if (!self || self->_closed || !self->_run)
                return;
            Run &r = *self->_run;
            // A complete answer is kept even if cancel was pressed meanwhile. The next sendBatch()
            // then notices the token, or merges if this was the last batch.
            if (outcome.result) {
                r.done.append(*outcome.result);
                return self->sendBatch(index + 1);
            }
            // If the third batch of five fails, the first two are still shown together with the
            // error.
            const std::optional<ControlAiReviewResult> partial =
                r.done.isEmpty() ? std::nullopt : std::optional(ControlAiReviewResult::merge(r.done));
            if (outcome.cancelled) {
                AppLogger::instance().info(QStringLiteral("controlAi cancelled by user"), kLogTag);
                return self->endRunning(partial, QStringLiteral("Запрос отменён."));
            }
            AppLogger::instance().error(QStringLiteral("controlAi run"), kLogTag, outcome.error);
            self->endRunning(partial, outcome.error);
        },
        [self](const QString &error) {
            if (self && !self->_closed && self->_run)
                self->endRunning(std::nullopt, error);
        });
}

// Only asks the work to stop. The running flag stays up until the worker reports back and
// endRunning() is called, so a new run cannot start in between.
void ControlAiReviewViewModel::cancel()
{
    if (!canCancel())
        return;
    _state.cancelToken->cancel();
    _state.progressText = QStringLiteral("Отмена…");
    publish();
}

// Common exit of a run, whether finished, failed or cancelled. Hints are detached first so that
// none can bring back the progress text, then the client is closed and the run dropped, and the
// new state is published once at the end.
void ControlAiReviewViewModel::endRunning(const std::optional<ControlAiReviewResult> &result,
                                          const std::optional<QString> &error)
{
    if (_hints) {
        _hints->detach();
        _hints.reset();
    }
    if (_run) {
        if (_run->client)
            _run->client->close();
        _run.reset();
    }
    _state.running = false;
    _state.cancelToken.reset();
    _state.progressText.clear();
    _state.progress.reset();
    // The result and the error may both be set: that is a partial answer with the reason it
    // stopped.
    _state.result = result;
    _state.rawAnswer = result ? result->content : QString();
    _state.error = error;
    publish();
}

// ---- the answer ------------------------------------------------------------

QString ControlAiReviewViewModel::answerText() const
{
    // The text as received comes first. The JSON is rebuilt from the result only when there is no
    // raw text, and an empty string means there is nothing to show.
    if (!_state.rawAnswer.isEmpty())
        return _state.rawAnswer;
    if (_state.result)
        return simplifiedJson(*_state.result);
    return {};
}

ControlAiReviewViewModel::PasteOutcome ControlAiReviewViewModel::pasteAnswer(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("Вставьте непустой текст ответа."), {}};
    ControlAiReviewResult parsed;
    // Parsing goes into a local, so text that cannot be read leaves the current result and error
    // as they were.
    try {
        parsed = control_ai_review_wire::parseControlAiReviewJson(text);
    } catch (const AppError &e) {
        return {e.message(), {}};
    } catch (const std::exception &e) {
        return {exceptionText(e), {}};
    }
    _state.result = parsed;
    // Falls back to the pasted text, so that answerText() shows what the user put in when the
    // parser gave no content of its own.
    _state.rawAnswer = parsed.content.isEmpty() ? trimmed : parsed.content;
    _state.error.reset();
    _state.progressText.clear();
    _state.progress.reset();
    publish();
    // Three reviewed controls and two proposals give "Ответ разобран: 3 контрол(ей), новых: 2."
    // The second part is left out when there are no proposals.
    QString message = QStringLiteral("Ответ разобран: %1 контрол(ей)").arg(parsed.controls.size());
    if (!parsed.suggestedNewControls.isEmpty())
        message += QStringLiteral(", новых: %1").arg(parsed.suggestedNewControls.size());
    return {std::nullopt, message + QLatin1Char('.')};
}
