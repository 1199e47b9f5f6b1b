#pragma once

// Adds what calculated tables bring to the table fill view model and its
// screen: their recalculation, the tint of the cells their conditions
// compute and the "Формулы" menu with the condition dialog over its own
// view model. Called where the feature
// registers its screens; a test that builds a fill screen calls it too.
void registerCalculatedTableFillExtension();
