#pragma once
// Mercury's track across the Sun over a few hours is a straight line at constant speed: the
// positions measured so far tell where Mercury stands at another time, and which measured
// position lies off the track of the others.
//
// Positions are x' and y' in solar radii as the evaluation gives them (x' along the reference
// direction, y' at right angles to it, counter-clockwise on the picture); times in seconds.
#include <array>
#include <optional>
#include <vector>

#include "core/pixels.h"

struct TimedPosition {
    double timeSeconds = 0;
    double x = 0;              // x', solar radii
    double y = 0;              // y', solar radii
    int photograph = 0;        // positions of one photograph share it
};

struct StraightPath {
    double referenceTimeSeconds = 0;
    std::array<double, 2> position{};       // x', y' at the reference time, solar radii
    std::array<double, 2> velocity{};       // solar radii per second
    double rmsResidual = 0;                 // of the positions fitted, solar radii
    int positions = 0;

    std::array<double, 2> At(double timeSeconds) const;
};

// The least-squares straight path through the positions; nothing with fewer than two
// positions or all at one time.
std::optional<StraightPath> FitStraightPath(const std::vector<TimedPosition>& positions);

// The photographs whose positions lie far off the path of the others: first the path that most
// photographs lie near (within leastDistance; of the paths through every two of them), then
// every photograph judged against the least-squares path of those others: off it when it lies
// farther than the larger of leastDistance and `scatters` times their rms residual. Needs at
// least four photographs, and three that agree.
std::vector<int> PhotographsOffPath(const std::vector<TimedPosition>& positions, double leastDistance,
                                    double scatters = 6);

// The picture point (full-size pixels, y downwards) of a position (x', y') on a Sun circle,
// with the reference direction psi in radians counter-clockwise from the picture's +x axis,
// y up.
std::array<double, 2> PicturePointOf(const PreciseCircle& sun, double psiRadians, double x, double y);
