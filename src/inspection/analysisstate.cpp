/*
 * Defines the one shared CurrentAnalysis and a reset that returns it to its default values.
 */
#include "inspection/analysisstate.h"

AnalysisState CurrentAnalysis;

// Afterwards misfile is empty, missnumber is 0 and languageIndex is -1.
void ResetAnalysisState() { CurrentAnalysis = AnalysisState(); }
