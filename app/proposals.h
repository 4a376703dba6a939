#pragma once
// What the program proposes from what it knows besides the last answers: the next photograph
// of the folder in the file-open dialog, the photograph's own capture time at the time prompt,
// and Mercury's start circle where the run's earlier photographs put it on its path.
#include <optional>
#include <string>

#include "core/photograph.h"
#include "core/pixels.h"

// Before the file-open dialog of a further photograph: the photograph of the last one's folder
// that comes next by name, or nothing when there is none.
void ProposeNextPhotograph();

// Once the photograph is loaded (name as chosen): its exposure time in UT from its EXIF data,
// when it states one (a camera clock without a stated offset is taken as UT).
void ProposeCaptureTime(const std::string& pictureFileName);

// Mercury's size relative to the Sun's that the transit has at the photograph's date (from its
// EXIF data) and entered time, when a transit is under way then; not known otherwise.
KnownMercuryShare PredictedMercuryShareNow();

// At the evaluation: this photograph's Mercury positions, for the proposals of the next ones.
void RememberMercuryPositions(const PhotographSetting& setting, const PhotographEvaluation& evaluation);

// Where the run's earlier photographs put Mercury 1 (a single image's Mercury) at this
// photograph's time, on the picture of its confirmed Sun (and Sun 2's drift): the displayed
// pixels of its centre, with two or more earlier photographs; nothing otherwise.
std::optional<Circle> MercuryOnPath();
