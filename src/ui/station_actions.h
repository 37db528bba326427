#pragma once
// What the station list does with its stations from the main menu: open one in the system
// editor, retrieve or compare each through the console link (each by its own way: the direct
// port or dialling its number), and start a price change for them.

#include "ui/stations_dlg.h"

namespace orvo::ui {

class COrvoConfigureView;

StationActions MakeStationActions(COrvoConfigureView& view, QWidget* parent);

// Opens the price change at path in the campaign window, started at once; false, after telling
// the user why, when it cannot be opened. The desktop program does this for a campaign file
// given on its command line (as the file manager does).
bool OpenPriceChangeFile(COrvoConfigureView& view, const QString& path, QWidget* parent);
bool IsPriceChangeFile(const QString& path);

}  // namespace orvo::ui
