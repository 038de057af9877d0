// Makes the dial's backlight picture: three soft white glows on a light grey
// field, as if three lamps stood behind a frosted scale.
//
//   make-backlight assets/backlight.jpg
//
// The picture is drawn stretched to the dial (11160 x 6600 twips, 744 x 440
// pixels at 96 dpi), so its own size only sets how fine the glows are.

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPointF>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kWidth = 648;   // pixels
constexpr int kHeight = 360;  // pixels
constexpr int kJpegQuality = 90;

// The frosted field where no lamp shines through.
constexpr std::array<int, 3> kFieldRgb{0xD4, 0xD8, 0xD7};

// A glow is pure white out to kCoreRadius, then fades to the field by
// kFadeRadius. Most of the fade lies past the core's edge, so the bright core
// reads as about 150 pixels across.
constexpr double kCoreRadius = 60.0;   // pixels
constexpr double kFadeRadius = 150.0;  // pixels

// Upper left, lower middle, upper right.
constexpr std::array<QPointF, 3> kGlowCentres{{{144, 134}, {330, 229}, {514, 132}}};

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// How white the picture is at a pixel's centre: 1 in a core, 0 on the bare field.
double glowAt(double x, double y)
{
    double strongest = 0.0;
    for (const QPointF &centre : kGlowCentres) {
        const double distance = std::hypot(x - centre.x(), y - centre.y());
        strongest = std::max(strongest, 1.0 - smoothstep(kCoreRadius, kFadeRadius, distance));
    }
    return strongest;
}

QImage makeBacklight()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double glow = glowAt(x + 0.5, y + 0.5);
            std::array<int, 3> rgb{};
            for (size_t c = 0; c < rgb.size(); ++c)
                rgb[c] = int(std::lround(kFieldRgb[c] + (255 - kFieldRgb[c]) * glow));
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // The JPEG writer is a plugin, and plugins are found through the application object.
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: make-backlight <output.jpg>\n";
        return 2;
    }

    QImageWriter writer(args.at(1), "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(makeBacklight())) {
        err << "make-backlight: cannot write " << args.at(1) << ": " << writer.errorString() << '\n';
        return 1;
    }
    return 0;
}
