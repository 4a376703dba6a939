#pragma once
// A series of sample photographs along Mercury's path across the Sun during a transit, each a
// sample with its own truth (tools/samples.h), and the truth of the path itself: the least
// distance, its time, the direction of motion and the contact times.
//
// The path is the transit's as the ephemeris gives it (predict/), seen from the Earth's centre or
// from a place: Mercury's apparent place relative to the Sun's centre at each exposure, in the
// Sun's apparent radius at that instant, with its bends (the Earth's turning, Mercury's changing
// distance) and not a straight line. Every photograph shows the Sun and Mercury at their
// apparent sizes of its instant, with the Sun's declination of that instant.
//
// By default the transit of 2016-05-09 from the Earth's centre, photographed every 20 minutes
// from the second contact to the third as double exposures 150 s apart: Mercury 1 where it
// stands at the exposure time, Mercury 2 where it stands 150 s later. The telescope points a
// little differently for every photograph, so the Sun images lie elsewhere in each picture.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "predict/transit.h"
#include "series/series.h"
#include "tools/samples.h"

struct SeriesSampleSettings {
    predict::CalendarDate transit{2016, 5, 9};   // the UT date the transit is under way on
    std::optional<predict::Site> site;           // none: from the Earth's centre
    double firstTime = 0;          // seconds of the transit's date (SeriesSettingsFor sets both)
    double lastTime = 0;
    double intervalSeconds = 1200; // between photographs, when count is 0
    int count = 0;                 // photographs spread evenly from first to last time; 0: by interval
    SampleSpec picture;            // size, Sun radius, psi, time difference, noise, seed
    double pointingJitterPixels = 40;   // the Sun's place moves by up to this from photograph to photograph
    bool mirrored = false;         // pictures through a star diagonal: north lies at -y'
    uint64_t seed = 20160509;
};

// The defaults above for a transit and place, from its second contact to its third (from the
// first to the fourth where it has no inner contacts). Throws std::invalid_argument when no
// transit is under way on the date or Mercury misses the Sun from the place.
SeriesSampleSettings SeriesSettingsFor(const predict::CalendarDate& transit,
                                       const std::optional<predict::Site>& site = std::nullopt);
// Those of 2016-05-09 from the Earth's centre.
SeriesSampleSettings DefaultSeriesSettings();

// The path's truth, computed from the ephemeris and Mercury's size as the samples draw it.
struct SeriesTruth {
    double semidiameterArcsec = 0;          // the Sun's, at the least distance
    double radiusRatio = 0;                 // k: Mercury's radius over the Sun's in the pictures
    double minSeparationArcsec = 0;
    double minSeparationRadii = 0;
    double timeOfMinimum = 0;               // seconds of the day
    double pathPositionAngleDegrees = 0;    // of the motion at the least distance, from north through east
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
// SampleGeometry does, for a series without photographs and as SeriesSettingsFor.
SeriesSample MakeSeriesSample(const SeriesSampleSettings& settings);

// Where the path stands at a time (seconds of the transit's date): x' and y' in solar radii as a
// photograph measures them.
std::array<double, 2> SeriesPositionAt(const SeriesSampleSettings& settings, double time);

// Renders and writes every photograph into folder as series01.jpg, series02.jpg, ... with its
// truth file beside it, the path's truth as series.truth.txt and the results file a measurement
// with every circle on the truth gives as series.truth-results.txt. Returns the pictures' paths.
std::vector<std::string> WriteSeriesSample(const SeriesSample& sample, const std::string& folder);

// The results file (mercury.txt's format: Windows-1252, CR LF) of the series measured with every
// circle on its truth, the pictures in folder (ending with '/'): positions to the file's six
// decimals, rhoS to its 0.01'.
std::string SeriesResultsText(const SeriesSample& sample, const std::string& folder);

// The path's truth as ASCII text, one "key = value" line each.
std::string SeriesTruthText(const SeriesTruth& truth);
