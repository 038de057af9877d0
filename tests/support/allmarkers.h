#pragma once

#include <QStringList>

// The names of all 20 memory markers, row by row from the top, the "cw"
// marker of each row before the other.
QStringList allMarkers();
