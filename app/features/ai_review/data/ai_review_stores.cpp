#include "features/ai_review/data/ai_review_stores.h"

#include "core/utils/app_error.h"
#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"
#include "shared/data/form_table_layout_for_entry.h"

namespace {

[[noreturn]] void localOnly()
{
    throw AppError::state(QStringLiteral("Control AI недоступен в режиме подключения к серверу"));
}

} // namespace

void provideAiReviewStores(StoreBuilders &builders)
{
    // The AI review reads the year's main database directly (titles,
    // layouts, neighbouring rows); working through the server it is not
    // offered, and a builder that is asked anyway says why.
    const auto pair = builders.pair();
    builders.provide<ControlAiPromptBuilder>(
        [pair] {
            return storeOver<ControlAiPromptBuilder>(
                pair->current().main, [](LocalDatabase &db) { return new ControlAiPromptBuilder(db); });
        },
        []() -> std::shared_ptr<ControlAiPromptBuilder> { localOnly(); });
    builders.provide<FormTableLayoutLoader>(
        [pair] {
            return storeOver<FormTableLayoutLoader>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataEntryRepository(*year.main, *year.userFormData);
                });
        },
        []() -> std::shared_ptr<FormTableLayoutLoader> { localOnly(); });
}
