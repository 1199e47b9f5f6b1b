#pragma once

#include "shared/services/formula/axis_title_semantic_normalizer.h"

#include <QString>

struct FormulaDecodeInvariantResult {
    // The two decodes cleaned for display.
    QString beforeText;
    QString afterText;
    // True when the two decodes say the same once numbers are taken out.
    bool equal = false;

    bool operator==(const FormulaDecodeInvariantResult &) const = default;
};

// Tells whether a formula still points at the same titled rows and columns
// after a structural edit.
class FormulaDecodeInvariantChecker {
public:
    FormulaDecodeInvariantResult compare(const QString &decodeAfter, const QString &decodeBefore) const;

private:
    const AxisTitleSemanticNormalizer &_normalizer = AxisTitleSemanticNormalizer::instance();
};
