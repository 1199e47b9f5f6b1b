#pragma once

#include "shared/services/formula/formula_decoder.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/table_axis_title_resolver.h"

class LocalDatabase;

// Decodes a reference against the year's main database: the form and table
// with their titles and every named row and column with its title chain.
// The connection is borrowed and never closed here.
class FormulaReferenceDecodeService : public FormulaDecoder {
public:
    explicit FormulaReferenceDecodeService(LocalDatabase &database);

    FormulaDecodeResult decode(const FormulaDecodeRequest &request) override;

private:
    QString _prepareReferenceWithContext(const FormulaDecodeRequest &request) const;
    QString _decodePrepared(const QString &prepared) const;

    LocalDatabase &_database;
    const FormulaParserService &_parser = FormulaParserService::instance();
    TableAxisTitleResolver _titles;
};
