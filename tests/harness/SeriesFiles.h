#pragma once
// Results and record files of a measured series along a straight path, written the way the
// program writes them (its own line formats), for the tests of the series analysis.
#include <array>
#include <string>

// A straight path of Mercury in the pictures' frame: x', y' in solar radii at time t0 (seconds
// of the day), moving by vx, vy solar radii per second.
struct TestPath {
    double x0 = -0.9;
    double y0 = 0.3;
    double vx = 7e-5;
    double vy = 0;
    int t0 = 10 * 3600;

    std::array<double, 2> At(double time) const { return {x0 + vx * (time - t0), y0 + vy * (time - t0)}; }
};

struct TestSeries {
    TestPath path;
    int first = 10 * 3600;          // time of the first photograph, seconds of the day
    int step = 1200;                // seconds between photographs
    int photographs = 8;
    bool doubleExposures = true;    // else single images
    int timeDifference = 150;       // seconds between the exposures of a double exposure
    double rhoSArcmin = 15.84;
    double noise = 0;               // Gaussian noise on x' and y', solar radii
    unsigned seed = 1;
    std::string folder = "/home/ann/transit photos/";   // blanks in the path, as users have them
};

// The results file's bytes: header, the lines of every photograph, CR LF, Windows-1252.
std::string ResultsFileText(const TestSeries& series);

// The record file's bytes: header and one row per position, LF. sigma: the stated 1-sigma of
// x' and y'; k: Mercury's radius over the Sun's in the circles.
std::string RecordFileText(const TestSeries& series, double sigma, double k);
// The same with x' and y' stated with their own sigmas, and Mercury's circles placed by the fit
// (mercuryFitted) or by hand.
std::string RecordFileText(const TestSeries& series, double sigmaX, double sigmaY, double k, bool mercuryFitted);
