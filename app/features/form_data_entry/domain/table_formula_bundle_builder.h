#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/services/formula/table_formula_bundle_entry.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QString>

// A table's layout and values in the form the formula evaluators read.
TableFormulaBundle tableFormulaBundle(const FormTableLayoutForEntry &layout, const CellValueMap &values);

// The key a bundle goes by among the bundles of several tables:
// «<FORM>|<normalised table name>».
QString tableFormulaBundleKey(const QString &formName, const QString &tableName);
