#include "series/seriespng.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor ColourOf(PlotColour colour) { return QColor::fromRgb(PlotRgb(colour)); }

QPen PenOf(PlotColour colour, double width, bool dashed = false)
{
    QPen pen(ColourOf(colour));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    if (dashed)
        pen.setDashPattern({5, 3});
    return pen;
}

// Every primitive drawn in plot units; the painter's transform makes them pixels.
struct PainterWriter {
    QPainter& painter;

    void operator()(const PlotLine& l) const
    {
        painter.setPen(PenOf(l.colour, l.width, l.dashed));
        painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    void operator()(const PlotCircle& c) const
    {
        painter.setPen(c.filled ? Qt::NoPen : PenOf(c.colour, 1.5));
        painter.setBrush(c.filled ? QBrush(ColourOf(c.colour)) : Qt::NoBrush);
        painter.drawEllipse(QPointF(c.x, c.y), c.radius, c.radius);
    }
    void operator()(const PlotMarker& m) const
    {
        const QPointF centre(m.x, m.y);
        switch (m.shape) {
        case MarkerShape::Dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(m.colour));
            painter.drawEllipse(centre, m.size, m.size);
            break;
        case MarkerShape::Ring:
            painter.setPen(PenOf(m.colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, m.size, m.size);
            break;
        case MarkerShape::Cross:
            painter.setPen(PenOf(m.colour, 2));
            painter.drawLine(centre + QPointF(-m.size, -m.size), centre + QPointF(m.size, m.size));
            painter.drawLine(centre + QPointF(-m.size, m.size), centre + QPointF(m.size, -m.size));
            break;
        case MarkerShape::Square:
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(m.colour));
            painter.drawRect(QRectF(m.x - m.size, m.y - m.size, 2 * m.size, 2 * m.size));
            break;
        }
    }
    void operator()(const PlotErrorBar& e) const
    {
        painter.setPen(PenOf(e.colour, 1));
        for (const PlotLine& l : ErrorBarLines(e))
            painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    void operator()(const PlotText& t) const
    {
        QFont font("DejaVu Sans");
        font.setPixelSize(std::max(1, int(t.size * 0.8 + 0.5)));
        painter.setFont(font);
        painter.setPen(ColourOf(t.colour));
        const Qt::Alignment horizontal = t.anchor == TextAnchor::Left     ? Qt::AlignLeft
                                         : t.anchor == TextAnchor::Centre ? Qt::AlignHCenter
                                                                          : Qt::AlignRight;
        // A box wide enough for any line, anchored at the point.
        constexpr double Reach = 2000;
        const double left = t.anchor == TextAnchor::Left ? t.x : t.anchor == TextAnchor::Centre ? t.x - Reach / 2 : t.x - Reach;
        painter.drawText(QRectF(left, t.y - t.size, Reach, 2 * t.size), horizontal | Qt::AlignVCenter,
                         QString::fromStdString(t.text));
    }
    void operator()(const PlotBox& b) const
    {
        painter.setPen(b.filled ? Qt::NoPen : PenOf(b.colour, 1));
        painter.setBrush(b.filled ? QBrush(ColourOf(b.colour)) : Qt::NoBrush);
        painter.drawRect(QRectF(b.x, b.y, b.width, b.height));
    }
};

} // namespace

QImage RenderPlot(const Plot& plot, double scale)
{
    QImage image(int(PlotWidth * scale + 0.5), int(PlotHeight * scale + 0.5), QImage::Format_RGB32);
    image.fill(ColourOf(plot.background));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    for (const PlotItem& item : plot.items)
        std::visit(PainterWriter{painter}, item);
    painter.end();
    return image;
}

bool WritePlotPng(const Plot& plot, const std::string& path, double scale)
{
    return RenderPlot(plot, scale).save(QString::fromStdString(path), "PNG");
}
