#pragma once

// Adds what a summary report's tables bring to the table fill view model:
// the summing of one table and the per-organisation breakdown of its cells.
// Called where the feature registers its screens; a test that builds a fill
// view model calls it too.
void registerSummaryTableFillExtension();
