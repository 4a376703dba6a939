#include "folder/review.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QPen>

#include "library/bitmap.h"

namespace {

constexpr int InsetSide = 180;          // review pixels
constexpr double InsetMercuryRadii = 7; // the inset shows this many of Mercury's radii each way

// The picture averaged over squares of factor x factor pixels; in squares of 4 pixels across
// and more, over every other row and column of them, which is plenty for a picture to look at.
// Red and blue are summed side by side in one word, green (with nothing beside it) in another:
// up to 257 samples keep each sum within its 16 bits.
QImage Reduced(const TBitmap& picture, int factor)
{
    const int width = std::max(1, picture.Width() / factor);
    const int height = std::max(1, picture.Height() / factor);
    QImage reduced(width, height, QImage::Format_RGB32);
    const int step = factor >= 4 ? 2 : 1;
    const int first = step / 2;
    const int samples = (factor - first + step - 1) / step;   // per row and column of a square
    const bool packed = samples * samples <= 257;
    std::vector<uint32_t> redBlue(static_cast<size_t>(width)), green(static_cast<size_t>(width));
    std::vector<uint64_t> sums(packed ? 0 : size_t(width) * 3);
    const uint32_t area = uint32_t(samples * samples);
    for (int y = 0; y < height; ++y) {
        std::fill(redBlue.begin(), redBlue.end(), 0u);
        std::fill(green.begin(), green.end(), 0u);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = first; dy < factor && y * factor + dy < picture.Height(); dy += step) {
            const uint32_t* row = picture.ScanLine(y * factor + dy);
            for (int x = 0; x < width; ++x) {
                const uint32_t* square = row + size_t(x) * factor;
                if (packed) {
                    uint32_t rb = 0, g = 0;
                    for (int dx = first; dx < factor; dx += step) {
                        rb += square[dx] & 0x00ff00ffu;
                        g += (square[dx] >> 8) & 0xffu;
                    }
                    redBlue[size_t(x)] += rb;
                    green[size_t(x)] += g;
                } else {
                    for (int dx = first; dx < factor; dx += step) {
                        sums[size_t(x) * 3] += (square[dx] >> 16) & 0xff;
                        sums[size_t(x) * 3 + 1] += (square[dx] >> 8) & 0xff;
                        sums[size_t(x) * 3 + 2] += square[dx] & 0xff;
                    }
                }
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(reduced.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t red = packed ? redBlue[size_t(x)] >> 16 : uint32_t(sums[size_t(x) * 3]);
            const uint32_t middle = packed ? green[size_t(x)] : uint32_t(sums[size_t(x) * 3 + 1]);
            const uint32_t blue = packed ? redBlue[size_t(x)] & 0xffffu : uint32_t(sums[size_t(x) * 3 + 2]);
            out[x] = 0xff000000u | (red / area << 16) | (middle / area << 8) | (blue / area);
        }
    }
    return reduced;
}

// The full-size pixels of a square around a point, as they are (pixels outside the picture black).
QImage Crop(const TBitmap& picture, const QRectF& source)
{
    const int left = int(std::floor(source.left())), top = int(std::floor(source.top()));
    const int side = int(std::ceil(source.width()));
    QImage crop(side, side, QImage::Format_RGB32);
    crop.fill(Qt::black);
    for (int y = 0; y < side; ++y) {
        const int py = top + y;
        if (py < 0 || py >= picture.Height()) continue;
        auto* out = reinterpret_cast<uint32_t*>(crop.scanLine(y));
        const uint32_t* row = picture.ScanLine(py);
        for (int x = 0; x < side; ++x) {
            const int px = left + x;
            if (px >= 0 && px < picture.Width()) out[x] = row[px];
        }
    }
    return crop;
}

QPointF Reduced(const ReviewBase& base, double x, double y)
{
    // A full-size pixel's centre at (x, y) lies at (x + 0.5) * scale in the reduced picture's
    // continuous coordinates.
    return {(x + 0.5) * base.scale, (y + 0.5) * base.scale};
}

void DrawSun(QPainter& painter, const ReviewBase& base, const PreciseCircle& sun, const QColor& colour)
{
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = Reduced(base, double(sun.X), double(sun.Y));
    const double radius = double(sun.Radius) * base.scale;
    painter.drawEllipse(centre, radius, radius);
    painter.drawLine(centre - QPointF(6, 0), centre + QPointF(6, 0));
    painter.drawLine(centre - QPointF(0, 6), centre + QPointF(0, 6));
}

// Mercury is a few reduced pixels across: its circle, and a ring around it that the eye finds.
void DrawMercury(QPainter& painter, const ReviewBase& base, const PreciseCircle& sun, const PreciseCircle& mercury,
                 const QString& label)
{
    const QPointF centre = Reduced(base, double(mercury.X), double(mercury.Y));
    painter.setPen(QPen(QColor(255, 60, 60), 1.2));
    painter.drawLine(Reduced(base, double(sun.X), double(sun.Y)), centre);
    painter.drawEllipse(centre, 12.0, 12.0);
    painter.setPen(QPen(QColor(0, 255, 255), 1));
    const double radius = std::max(1.0, double(mercury.Radius) * base.scale);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QColor(255, 80, 80));
    painter.drawText(centre + QPointF(14, -14), label);
}

void DrawArrow(QPainter& painter, QPointF from, double directionRadians, double length)
{
    const QPointF along(std::cos(directionRadians), -std::sin(directionRadians));
    const QPointF to = from + along * length;
    const QPointF side(-along.y(), along.x());
    painter.drawLine(from, to);
    painter.drawLine(to, to - along * 10 + side * 5);
    painter.drawLine(to, to - along * 10 - side * 5);
}

void DrawInsets(QPainter& painter, const ReviewBase& base, const ReviewDrawing& drawing, const QImage& canvas)
{
    const int count = int(base.insets.size());
    for (int i = 0; i < count; ++i) {
        const QRect place(canvas.width() - (count - i) * (InsetSide + 10), canvas.height() - InsetSide - 10, InsetSide,
                          InsetSide);
        painter.drawImage(place, base.insets[size_t(i)]);   // enlarged without smoothing: the pixels as they are
        painter.setPen(QPen(QColor(255, 255, 255), 1));
        painter.drawRect(place.adjusted(-1, -1, 0, 0));
        if (drawing.sunImages == 0) continue;
        // The fitted circle of the Mercury this inset shows: the one whose centre lies in it.
        const QRectF& source = base.insetSources[size_t(i)];
        const double zoom = InsetSide / source.width();
        for (int slot = drawing.sunImages + 1; slot <= 2 * drawing.sunImages; ++slot) {
            const PreciseCircle& m = drawing.circles[size_t(slot)];
            if (!source.contains(double(m.X) + 0.5, double(m.Y) + 0.5)) continue;
            const QPointF centre(place.left() + (double(m.X) + 0.5 - source.left()) * zoom,
                                 place.top() + (double(m.Y) + 0.5 - source.top()) * zoom);
            painter.setPen(QPen(QColor(0, 255, 255), 1.5));
            painter.drawEllipse(centre, double(m.Radius) * zoom, double(m.Radius) * zoom);
            painter.setPen(QColor(255, 255, 255));
            painter.drawText(place.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             QString("Mercury %1").arg(slot - drawing.sunImages));
        }
    }
}

void DrawText(QPainter& painter, const ReviewDrawing& drawing)
{
    QFont font("Liberation Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    painter.setFont(font);
    const int lineHeight = 17;
    int widest = 0;
    for (const std::string& line : drawing.lines)
        widest = std::max(widest, painter.fontMetrics().horizontalAdvance(QString::fromStdString(line)));
    painter.fillRect(QRect(6, 6, widest + 12, int(drawing.lines.size()) * lineHeight + 10), QColor(0, 0, 0, 170));
    painter.setPen(drawing.failed ? QColor(255, 120, 120) : QColor(255, 255, 255));
    for (size_t i = 0; i < drawing.lines.size(); ++i)
        painter.drawText(QPointF(12, 22 + double(i) * lineHeight), QString::fromStdString(drawing.lines[i]));
}

} // namespace

ReviewBase MakeReviewBase(const TBitmap& picture, const PhotographFinding& finding, int width)
{
    ReviewBase base;
    const int factor = std::max(1, int(std::ceil(double(picture.Width()) / std::max(1, width))));
    base.picture = Reduced(picture, factor);
    base.scale = 1.0 / factor;
    for (size_t i = 0; i < finding.mercury.size(); ++i) {
        const PreciseCircle& m = finding.mercury[i].circle;
        const double half = std::max(12.0, InsetMercuryRadii * double(m.Radius));
        const QRectF source(std::round(double(m.X) - half), std::round(double(m.Y) - half), 2 * std::round(half) + 1,
                            2 * std::round(half) + 1);
        base.insets.push_back(Crop(picture, source));
        base.insetSources.push_back(source);
    }
    return base;
}

void SaveReview(const ReviewBase& base, const ReviewDrawing& drawing, const std::string& path)
{
    QImage canvas = base.picture.isNull() ? QImage(1200, 300, QImage::Format_RGB32) : base.picture.copy();
    if (base.picture.isNull()) canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const MarkedCircles& c = drawing.circles;
    if (drawing.sunImages == 2) {
        DrawSun(painter, base, c[1], QColor(255, 220, 0));
        DrawSun(painter, base, c[2], QColor(120, 255, 120));
        DrawMercury(painter, base, c[1], c[3], "1");
        DrawMercury(painter, base, c[2], c[4], "2");
        painter.setPen(QPen(QColor(255, 220, 0), 1.5));
        DrawArrow(painter, Reduced(base, double(c[1].X), double(c[1].Y)), drawing.referenceRadians,
                  0.6 * double(c[1].Radius) * base.scale);
    } else if (drawing.sunImages == 1) {
        DrawSun(painter, base, c[1], QColor(255, 220, 0));
        DrawMercury(painter, base, c[1], c[2], "");
        painter.setPen(QPen(QColor(255, 220, 0), 1.5));
        DrawArrow(painter, Reduced(base, double(c[1].X), double(c[1].Y)), drawing.referenceRadians,
                  0.6 * double(c[1].Radius) * base.scale);
    }
    DrawInsets(painter, base, drawing, canvas);
    DrawText(painter, drawing);
    painter.end();
    // Zlib's faster levels: a few hundred review pictures are written as fast as they are measured.
    constexpr int FastCompression = 80;
    if (!canvas.save(QString::fromStdString(path), "PNG", FastCompression))
        throw std::runtime_error("cannot write the review picture \"" + path + "\"");
}
