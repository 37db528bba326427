#pragma once
// What a screen reader reads of a masked field: the text as the field shows it, mask zeros
// included ("2.049", "0.000"). Qt's own line edit interface reads QLineEdit::text(), which
// drops every character equal to the mask's blank, and with a blank of "0" that is every zero.

namespace orvo::ui {

// Registers the interface for CMSMask once; later calls do nothing.
void InstallMaskedFieldAccessible();

}  // namespace orvo::ui
