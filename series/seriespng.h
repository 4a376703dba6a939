#pragma once
// The series plot drawn with QPainter into a picture: for PNG files. Needs a QGuiApplication
// (fonts); the command makes one on the offscreen platform when no platform is set.
#include <string>

#include "series/seriesplot.h"

class QImage;

// The plot at scale pixels per plot unit, antialiased.
QImage RenderPlot(const Plot& plot, double scale = 1);

// Writes the plot as a PNG file (UTF-8 path); false when it cannot be written.
bool WritePlotPng(const Plot& plot, const std::string& path, double scale = 1);
