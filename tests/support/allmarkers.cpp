#include "allmarkers.h"

#include "bandrows.h"

QStringList allMarkers()
{
    QStringList names;
    for (const BandRow &row : kBandRows)
        names << QString::fromLatin1(row.cwMarker) << QString::fromLatin1(row.otherMarker);
    return names;
}
