/*
 * Supplies the standard formula settings as one shared object.
 */
#include "worksheet/core/formula/formula_reference_config.h"

#include "worksheet/core/formula/formula_tokenizer.h"

namespace worksheet {

const FormulaReferenceConfig &FormulaReferenceConfig::defaults()
{
    // Built on the first call and then reused. The initialisers go by position, so they must keep
    // the order of the struct's members.
    static const FormulaReferenceConfig config{&FormulaReferenceConfig::defaultIsFormulaMode, &FormulaTokenizer::tokenize,
                                               &FormulaReferenceConfig::defaultCellToRef,
                                               &FormulaReferenceConfig::defaultRangeToRef};
    return config;
}

} // namespace worksheet
