#pragma once

// The batch checks the form entry and summary screens offer: which rules run
// and which tables are loaded for them.
enum class FormEntryControlCheckKind {
    interTable, // the chosen form's inter-table controls over its tables
    interForm,  // the inter-form controls over every table
    globalAll,  // per form its intra- and inter-table controls, then the inter-form ones
};
