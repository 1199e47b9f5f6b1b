#pragma once

#include "features/ai_review/domain/control_ai_axis_glossary.h"
#include "features/ai_review/domain/control_ai_prompt_texts.h"
#include "features/form_controls/data/control_validation_context.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "shared/services/formula/table_axis_title_resolver.h"

#include <QHash>
#include <QString>

#include <optional>

class ControlValidator;
class FormTableLayoutLoader;
class LocalDatabase;

// Builds the prompts of an AI review from the year's local database. Titles
// and operand decodings are cached for the builder's life, so one review of
// thousands of controls reads each title once. Not thread-safe: one
// preparation at a time.
class ControlAiPromptBuilder {
public:
    explicit ControlAiPromptBuilder(LocalDatabase &database);

    static QString buildSystemPrompt(ControlAiReviewPromptMode mode)
    {
        return ControlAiPromptTexts::buildSystemPrompt(mode);
    }
    QString buildContextHeader(const QString &appVersion, int year, const QString &databaseLine) const
    {
        return ControlAiPromptTexts::buildContextHeader(appVersion, year, databaseLine);
    }
    QString buildGlobalPrefix(const QString &contextHeader, const QString &methodologyText,
                              ControlAiReviewPromptMode mode, const QString &tableCatalog) const
    {
        return ControlAiPromptTexts::buildGlobalPrefix(contextHeader, methodologyText, mode, tableCatalog);
    }
    static QString buildFullPromptForFileExport(const QString &systemPrompt, const QString &userPrompt)
    {
        return ControlAiPromptTexts::buildFullPromptForFileExport(systemPrompt, userPrompt);
    }
    static QList<ControlAiBatch> batchItems(const ControlAiBatch &items, int budget)
    {
        return control_ai_batching::batchItems(items, budget);
    }

    // Query failures are passed to the caller.
    QString buildTableCatalogForControls(const ControlAiBatch &items, const ControlValidationContext &context);
    QString buildTableCellCatalogSection(int fixedColumns, int fixedRows, qint64 tableId, int columnCount,
                                         int rowCount);

    // Only for a batch of one-table controls of a single table; query and
    // layout failures are passed to the caller.
    std::optional<QString> uncoveredSectionForIntraTableBatch(FormTableLayoutLoader &layoutLoader,
                                                              const ControlAiBatch &batch);

    // Title and decoding failures are swallowed: no title, the operand as
    // its own decoding.
    QString buildControlSection(FormControlKind kind, const ControlRecord &record,
                                const ControlValidationContext &context, ControlValidator &validator);

    void beginAxisGlossaryBatch() { m_glossary.begin(); }
    void appendBatchAxisNeighbors(const ControlAiBatch &items, int maxPerTable, int radius);
    QString buildAxisDedupGlossarySection() const { return m_glossary.section(); }

    // Statements run so far, for the benchmark.
    qint64 queryCount() const { return m_queries; }

private:
    struct TableAxisMeta {
        qint64 tableId = 0;
        int fixedRows = 0;
        int fixedColumns = 0;
        int dataRows = 0;
        int dataColumns = 0;
    };
    std::optional<TableAxisMeta> loadTableAxisMeta(const QString &formName, const QString &tableName);
    std::optional<QString> formTitle(const QString &formName);
    std::optional<QString> tableTitle(const QString &formName, const QString &tableName);
    QString sideDecodings(const std::optional<QString> &form, FormControlKind kind, const QString &expression,
                          const std::optional<QString> &table);
    QString decodeOperand(const QString &operand, FormControlKind kind, const std::optional<QString> &form,
                          const std::optional<QString> &table);
    QString rowTitle(qint64 tableId, int fixedColumns, int fixedRows, int dataRow);
    QString colTitle(qint64 tableId, int fixedRows, int gridColumn);

    LocalDatabase &m_db;
    FormulaReferenceDecodeService m_decoder;
    TableAxisTitleResolver m_titles;
    QHash<QString, QString> m_decodeCache;
    QHash<QString, QString> m_formTitles;
    QHash<QString, QString> m_tableTitles;
    // Title cells per table, read once: the chains of every row and column
    // of a table come from the same few cells.
    QHash<qint64, QList<TableTitleCell>> m_sideCells;
    QHash<qint64, QList<TableTitleCell>> m_headerCells;
    ControlAiAxisGlossary m_glossary;
    qint64 m_queries = 0;
};
