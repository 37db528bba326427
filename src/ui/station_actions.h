#pragma once
// What the station list does with its stations from the main menu: open one in the system
// editor, retrieve or compare each through the console link (each by its own way: the direct
// port or dialling its number), and start a price change for them.

#include "ui/stations_dlg.h"

namespace orvo::ui {

class COrvoConfigureView;

StationActions MakeStationActions(COrvoConfigureView& view, QWidget* parent);

}  // namespace orvo::ui
