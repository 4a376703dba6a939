#pragma once
// The review picture of a measured photograph, for checking a few hundred at a glance: the
// photograph reduced to about 1200 pixels across with the fitted circles, the geometry (the
// drift or the entered west direction, the line from each Sun's centre to its Mercury) and the
// numbers drawn on it, and each Mercury enlarged in an inset with its fitted circle.
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>

#include "core/photograph.h"
#include "folder/finding.h"

class TBitmap;

// What is kept of the photograph's pixels for its review: made while the full-size picture is
// at hand, drawn on once the photograph's measurement is decided.
struct ReviewBase {
    QImage picture;                    // the photograph reduced, Format_RGB32
    double scale = 1;                  // reduced pixels per full-size pixel
    std::vector<QImage> insets;        // full-size pixels around each Mercury of the finding
    std::vector<QRectF> insetSources;  // where each inset lies in full-size pixels
};

ReviewBase MakeReviewBase(const TBitmap& picture, const PhotographFinding& finding, int width = 1200);

// What the review shows of the measurement: the circles in slot order (Sun 1, Sun 2, Mercury 1,
// Mercury 2; a single image's Sun and Mercury in slots 1 and 2), the reference direction in
// radians (counter-clockwise from +x, y up) and the lines of text.
struct ReviewDrawing {
    MarkedCircles circles{};
    int sunImages = 0;                 // 0: nothing measured, only the text
    double referenceRadians = 0;
    std::vector<std::string> lines;
    bool failed = false;               // the text tells why the photograph was not measured
};

// Draws the review and writes it as PNG. Throws std::runtime_error when it cannot be written.
void SaveReview(const ReviewBase& base, const ReviewDrawing& drawing, const std::string& path);
