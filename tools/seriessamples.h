#pragma once
// A series of sample photographs along a straight path of Mercury across the Sun, each a sample
// with its own truth (tools/samples.h), and the truth of the path itself: the least distance,
// its time, the direction of motion and the contact times.
//
// By default the path is the geocentric one of the 2016-05-09 transit, photographed every 20
// minutes from the second contact to the third as double exposures 150 s apart: Mercury 1 where
// it stands at the exposure time, Mercury 2 where it stands 150 s later. The telescope points a
// little differently for every photograph, so the Sun images lie elsewhere in each picture.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "series/series.h"
#include "tools/samples.h"

struct SeriesSampleSettings {
    PredictedPath path = DerivePath(*FindPrediction(2016));   // on the sky, arc seconds
    double firstTime = 0;          // seconds of the day (DefaultSeriesSettings sets both)
    double lastTime = 0;
    double intervalSeconds = 1200; // between photographs, when count is 0
    int count = 0;                 // photographs spread evenly from first to last time; 0: by interval
    SampleSpec picture;            // size, Sun radius, psi, declination, time difference, noise, seed
    double pointingJitterPixels = 40;   // the Sun's place moves by up to this from photograph to photograph
    bool mirrored = false;         // pictures through a star diagonal: north lies at -y'
    uint64_t seed = 20160509;
};

// The defaults above with the times of the 2016 transit's second and third contacts.
SeriesSampleSettings DefaultSeriesSettings();

// The path's truth, computed from the path and Mercury's radius as the samples draw it.
struct SeriesTruth {
    double semidiameterArcsec = 0;
    double radiusRatio = 0;                 // k: Mercury's radius over the Sun's in the pictures
    double minSeparationArcsec = 0;
    double minSeparationRadii = 0;
    double timeOfMinimum = 0;               // seconds of the day
    double pathPositionAngleDegrees = 0;    // of the motion, from north through east
    std::array<std::optional<double>, 4> contacts;   // seconds of the day, I to IV
};

struct SeriesPhotograph {
    double time = 0;                        // seconds of the day of the (first) exposure
    SampleSpec sample;                      // how the photograph is drawn
    SampleTruth truth;                      // geometry only; the picture is rendered when written
};

struct SeriesSample {
    SeriesSampleSettings settings;
    std::vector<SeriesPhotograph> photographs;
    SeriesTruth truth;
};

// The geometry of the whole series, nothing rendered. Throws std::invalid_argument as
// SampleGeometry does, and for a series without photographs.
SeriesSample MakeSeriesSample(const SeriesSampleSettings& settings);

// Where the path stands at a time: x' and y' in solar radii as a photograph measures them.
std::array<double, 2> SeriesPositionAt(const SeriesSampleSettings& settings, double time);

// Renders and writes every photograph into folder as series01.jpg, series02.jpg, ... with its
// truth file beside it, and the path's truth as series.truth.txt. Returns the pictures' paths.
std::vector<std::string> WriteSeriesSample(const SeriesSample& sample, const std::string& folder);

// The path's truth as ASCII text, one "key = value" line each.
std::string SeriesTruthText(const SeriesTruth& truth);
