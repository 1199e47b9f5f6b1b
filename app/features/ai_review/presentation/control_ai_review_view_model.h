#pragma once

#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "features/ai_review/data/remote_llm_control_review_client.h"
#include "features/ai_review/domain/control_ai_review_prompt_mode.h"
#include "features/ai_review/domain/control_ai_review_result.h"
#include "features/form_controls/data/control_validation_context.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_controls/presentation/form_controls_state.h"
#include "shared/data/methodology_file.h"
#include "shared/services/config/app_runtime_config.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FormControlsViewModel;
class FormTableLayoutLoader;
class SerialExecutor;
struct ControlAiHintMailbox;

// One system prompt and one user message per batch, or the reason there are none.
struct ControlAiPromptWork {
    std::optional<QString> errorMessage;
    QString systemPrompt;
    QStringList userBatches;
    std::optional<ControlValidationContext> validationCtx;
};

// What a review reads of the session in force.
struct ControlAiReviewSession {
    int year = 0;
    QString applicationRoot;
    ControlAiConfig config;
};

// What the review takes from the program. The store, prompt builder and
// layout factories are called on the executor (the year's database thread);
// the chat client runs on a worker of its own, so a slow model never holds
// the year's database.
struct ControlAiReviewServices {
    std::shared_ptr<SerialExecutor> executor;
    std::function<std::shared_ptr<FormControlsRepository>()> controls;
    std::function<std::shared_ptr<ControlAiPromptBuilder>()> promptBuilder;
    std::function<std::shared_ptr<FormTableLayoutLoader>()> layouts;
    std::function<std::shared_ptr<MethodologyFileLister>()> methodology;
    // None without a session.
    std::function<std::optional<ControlAiReviewSession>()> session;
    // A client per run; none: the default client over the configured endpoint.
    std::function<std::shared_ptr<LlmControlReviewClient>()> makeClient;
    QString programVersion; // "<version>+<build>"
};

struct ControlAiReviewState {
    bool onlyMarked = false;
    bool showAll = false;
    int revealCounter = 0;
    ControlAiReviewPromptMode mode = ControlAiReviewPromptMode::full;
    bool running = false;
    std::shared_ptr<ControlAiCancelToken> cancelToken;
    QString progressText;
    std::optional<double> progress;
    std::optional<QString> error;
    QString rawAnswer;
    std::optional<ControlAiReviewResult> result;
    std::optional<ControlValidationContext> validationCtx;
    QString programVersion;
    std::optional<QString> batchSummary;
    QList<MethodologyFile> methodologyFiles;
    QStringList selectedMethodologyPaths; // in the order they were ticked
    bool methodologyLoaded = false;
    bool methodologyLoading = false;
    std::optional<int> methodologyYear;
};

// The four editable texts and the relation of the control editor.
struct ControlAiEditorFields {
    QString left;
    QString right;
    QString cycl;
    QString relation = QStringLiteral("=");
};

// How copying a suggestion into the editor went; the message is always shown.
struct ControlAiApplyOutcome {
    bool applied = false;
    int count = 0;
    QString message;
};

// The AI review of controls: which controls a review takes, preparing its
// prompts off the UI thread, sending the batches one after another with
// progress and cancel, the merged result, copying suggestions into the
// editor and storing proposed controls through the controls store with
// their syntax check. The controls list itself is the FormControlsViewModel's.
class ControlAiReviewViewModel : public QObject {
    Q_OBJECT
public:
    static inline const QString kLogTag = QStringLiteral("ControlAi");

    ControlAiReviewViewModel(std::shared_ptr<FormControlsViewModel> controls, ControlAiReviewServices services,
                             QObject *parent = nullptr);
    ~ControlAiReviewViewModel() override;

    const ControlAiReviewState &state() const { return _state; }
    FormControlsViewModel *controls() const { return _controls.get(); }
    const ControlAiReviewServices &services() const { return _services; }

    void setOnlyMarked(bool flag);
    void setShowAll(bool flag);
    void setMode(ControlAiReviewPromptMode mode);
    void setError(const std::optional<QString> &error);

    // "Запустить проверку" and "Отмена".
    void run();
    void cancel();
    bool canCancel() const;

    // "Показать промпт": the same refusals as a run (in the error text), then
    // the prompt work; done is called only when there is one to show.
    void preparePrompt(std::function<void(const ControlAiPromptWork &)> done);

    // "Показать ответ": the raw answer, else the simplified JSON of the result.
    QString answerText() const;

    // "Разбрать": none on success (message set), else the error line.
    struct PasteOutcome {
        std::optional<QString> error;
        QString message;
    };
    PasteOutcome pasteAnswer(const QString &text);

    // The methodology picker.
    void scheduleMethodologyListLoad(bool force = false);
    void toggleMethodology(const QString &path);

    // A click on a verdict row: the control is selected in the list; a text
    // comes back when that failed.
    void focusReview(const ControlAiControlReview &review, std::function<void(const std::optional<QString> &)> done);
    // "Создать черновик"; done gets the message.
    void saveSuggestedAsDraft(const ControlAiSuggestedControl &suggestion, std::function<void(const QString &)> done);
    // The problem of a proposal under the last run's validation context;
    // none when it passes or when there is no context.
    std::optional<QString> proposalProblem(const ControlAiSuggestedControl &suggestion) const;

    // Ends the instance: a running review is cancelled, nothing is published afterwards.
    void close();
    bool isClosed() const { return _closed; }

    // The pieces, for the screen and the tests.
    static ControlAiBatch selectedItems(const FormControlsReady &list, bool onlyMarked);
    static int effectiveBatchChars(ControlAiReviewPromptMode mode, qint64 maxUserCharsPerBatch);
    static QString batchSummaryText(const QStringList &userBatches);
    static QString loadSelectedMethodologyText(const QStringList &paths);
    static QString basenameWithoutExt(const QString &name);
    static FormControlKind kindFromAiString(const QString &text);
    static FormControlOrigin originForReview(const ControlAiControlReview &review, const QList<ControlRecord> &listed);
    static QString verdictName(ControlAiVerdict verdict);
    static QString simplifiedJson(const ControlAiReviewResult &result);
    static ControlAiApplyOutcome applySuggestedFix(const ControlAiControlReview &review,
                                                   const ControlAiSuggestedFix &fix,
                                                   const std::optional<qint64> &editingId,
                                                   ControlAiEditorFields &fields);
    static ControlAiApplyOutcome applyFieldReplacement(const ControlAiControlReview &review,
                                                       const ControlAiFieldReplacement &replacement,
                                                       const std::optional<qint64> &editingId,
                                                       ControlAiEditorFields &fields);
    // Builds the prompts; runs on the year's database thread.
    static ControlAiPromptWork preparePromptWork(const ControlAiBatch &items, ControlAiReviewPromptMode mode,
                                                 const ControlAiReviewSession &session, const QString &programVersion,
                                                 const QStringList &methodologyPaths, FormControlsRepository &controls,
                                                 ControlAiPromptBuilder &builder, FormTableLayoutLoader &layouts);

    static inline const QString kDisabledText = QStringLiteral(
        "(ИИ отключён: собран только текст запроса; включите controlAi.enabled, chatCompletionsUrl и model в "
        "orvanta.config.json.)");

signals:
    void stateChanged();

private:
    // The refusals before a run or a preview; none when the run may start.
    std::optional<QString> refusal(ControlAiBatch &items, ControlAiReviewSession &session) const;
    void submitPreparation(const ControlAiBatch &items, const ControlAiReviewSession &session,
                           std::function<void(const ControlAiPromptWork &)> done);
    void afterPreparation(const ControlAiPromptWork &work, const ControlAiReviewSession &session);
    void sendBatch(int index);
    void endRunning(const std::optional<ControlAiReviewResult> &result, const std::optional<QString> &error);
    void publish();

    std::shared_ptr<FormControlsViewModel> _controls;
    ControlAiReviewServices _services;
    ControlAiReviewState _state;
    bool _closed = false;

    // The run under way.
    struct Run {
        ControlAiPromptWork work;
        ControlAiConfig config;
        QString apiKey;
        std::shared_ptr<LlmControlReviewClient> client;
        QList<ControlAiReviewResult> done;
    };
    std::optional<Run> _run;
    std::shared_ptr<ControlAiHintMailbox> _hints;
};
