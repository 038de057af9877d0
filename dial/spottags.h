#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

// A spotted station as the dial is to show it: a small tag with the call at
// its frequency on its band's row. The dial knows nothing of nodes or
// licences; it is given what to draw.
struct SpotTagInput
{
    int id = 0;            // the caller's, handed back in SpotTag::ids
    QString call;
    double kHz = 0;
    double age = 0;        // 0 just spotted .. 1 about to be removed
    bool outside = false;  // the operator may not answer it there: drawn faint
    QString tooltip;       // what hovering it says
};

// One tag on the dial, in twips from the top left of Frame1.
struct SpotTag
{
    QRectF box;             // where its text goes
    double anchorX = 0;     // the frequency of its first station
    int row = -1;
    QString text;           // "K1ZZ", or "K1ZZ +3" where three more crowd beside it
    double opacity = 1;     // fades with age, never below kFadedOpacity
    bool outside = false;   // every station in it is outside the class's privileges
    std::vector<int> ids;   // its stations, left to right
    QString tooltip;        // theirs, one paragraph each
    // Its short line down to the frequency; left out where it would cross a
    // keep-out area (a tag whose station sits under the pointer).
    bool foot = true;
};

constexpr double kTagHeightTwips = 165;    // the dial's small font's line and a margin
constexpr double kTagPaddingTwips = 30;    // each side of the text
constexpr double kTagGapTwips = 30;        // at least this between two tags
constexpr double kFadedOpacity = 0.35;     // the oldest tags, still readable

// Where a spot's tag sits: its row (both ends of a row's range included, 29.0
// MHz on the first 10 m row), or -1 for a frequency off the dial's rows.
int spotRow(double kHz);

// The tags for the spots: each at its frequency on its row, just above the
// row's scale; never over a keep-out area (the pointer, the readout: in
// twips) nor over each other or past the frame's right edge. A tag that would
// cover a keep-out goes to the left of its frequency, or right past the
// keep-out; tags that would overlap are drawn as one, "CALL +N". Spots off
// the rows get no tag. textWidth gives a text's width in twips in the tags' font.
std::vector<SpotTag> layoutSpotTags(const std::vector<SpotTagInput> &spots,
                                    const std::vector<QRectF> &keepOut,
                                    const std::function<double(const QString &)> &textWidth);
