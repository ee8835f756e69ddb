#pragma once

// Replaces wxWidgets' translations with the built-in Russian texts of its print and preview
// windows, whatever the locale. False when the catalogue could not be loaded.
bool UseRussianPrintTexts();
