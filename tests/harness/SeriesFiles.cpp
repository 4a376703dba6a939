#include "harness/SeriesFiles.h"

#include <cmath>
#include <random>

#include "app/evaluate.h"
#include "core/records.h"
#include "app/results.h"
#include "series/series.h"
#include "library/ansi.h"

namespace {

struct Measured {
    double x, y;
};

// Positions of the series with their noise, photograph by photograph (two for a double
// exposure), in file order.
std::vector<std::array<Measured, 2>> Positions(const TestSeries& s)
{
    std::mt19937 random(s.seed);
    std::normal_distribution<double> noise(0, s.noise > 0 ? s.noise : 1);
    const auto measured = [&](double time) {
        const auto [x, y] = s.path.At(time);
        return s.noise > 0 ? Measured{x + noise(random), y + noise(random)} : Measured{x, y};
    };
    std::vector<std::array<Measured, 2>> positions;
    for (int i = 0; i < s.photographs; ++i) {
        const int t = s.first + i * s.step;
        positions.push_back({measured(t), measured(t + s.timeDifference)});
    }
    return positions;
}

Real ThetaDegrees(const Measured& m) { return std::atan2(m.y, m.x) * 180 / M_PI; }

std::string PictureName(int i) { return "transit " + std::to_string(i + 1) + ".jpg"; }

} // namespace

std::string ResultsFileText(const TestSeries& s)
{
    std::string text = ResultsHeaderLine1() + "\r\n" + ResultsHeaderLine2() + "\r\n";
    const auto positions = Positions(s);
    for (int i = 0; i < s.photographs; ++i) {
        const std::string time = ClockTimeText(s.first + i * s.step);
        if (s.doubleExposures) {
            DoubleEvaluation e{};
            e.Psi = 0;
            for (int k = 0; k < 2; ++k) {
                const Measured& m = positions[i][k];
                e.Mercury[k] = {std::hypot(m.x, m.y), ThetaDegrees(m), m.x, m.y, 0, 0, 0, 0};
            }
            e.RhoS = s.rhoSArcmin;
            for (const std::string& line : DoubleResultsLines(time, s.timeDifference, e, s.folder, PictureName(i)))
                text += ToAnsi(line) + "\r\n";
        } else {
            const Measured& m = positions[i][0];
            Real theta = ThetaDegrees(m);
            if (theta < 0)
                theta += 360;
            const SingleEvaluation e{std::hypot(m.x, m.y), theta, m.x, m.y, 0, 0, 0, 0};
            text += ToAnsi(SingleResultsLine(time, e, s.folder, PictureName(i))) + "\r\n";
        }
    }
    return text;
}

std::string RecordFileText(const TestSeries& s, double sigma, double k)
{
    return RecordFileText(s, sigma, sigma, k, true);
}

std::string RecordFileText(const TestSeries& s, double sigmaX, double sigmaY, double k, bool mercuryFitted)
{
    std::string text = RecordHeader() + "\n";
    const auto positions = Positions(s);
    const double sunRadius = 400;   // full-size pixels
    for (int i = 0; i < s.photographs; ++i) {
        const int images = s.doubleExposures ? 2 : 1;
        for (int m = 0; m < images; ++m) {
            const Measured& p = positions[i][m];
            RecordRow row;
            row.ut = ClockTimeText(s.first + i * s.step + m * s.timeDifference);
            row.picture = s.folder + PictureName(i);
            row.sunImages = images;
            row.mercury = m + 1;
            row.reductionFactor = 2;
            row.declinationDegrees = 17.5;
            row.sun1 = {1000, 700, sunRadius, 0.3, 0.3, 0.2, true};
            row.mercury1 = {1000 + p.x * sunRadius, 700 - p.y * sunRadius, k * sunRadius, 0.2, 0.2, 0.2, mercuryFitted};
            if (images == 2) {
                row.timeDifferenceSeconds = s.timeDifference;
                row.sun2 = RecordCircle{1900, 700, sunRadius, 0.3, 0.3, 0.2, true};
                row.mercury2 = RecordCircle{1900 + p.x * sunRadius, 700 - p.y * sunRadius, k * sunRadius, 0.2, 0.2, 0.2, mercuryFitted};
                row.rhosArcmin = s.rhoSArcmin;
                row.rhosSigmaArcmin = 0.01;
            } else {
                row.rotationDegrees = 0;
            }
            row.rho = std::hypot(p.x, p.y);
            row.rhoSigma = std::hypot(sigmaX, sigmaY) / std::sqrt(2.0);
            row.thetaDegrees = ThetaDegrees(p);
            row.thetaSigmaDegrees = 0.1;
            row.x = p.x;
            row.xSigma = sigmaX;
            row.y = p.y;
            row.ySigma = sigmaY;
            text += RecordLine(row) + "\n";
        }
    }
    return text;
}
