/*
 * Runs one series command from its argument list to its exit code. ArgumentsOf turns the parsed
 * options into a checked Arguments, then the file is read, a prediction is made if a transit was
 * named, and the fitted SeriesAnalysis feeds the plot and either the summary or the JSON object.
 * The summary is put together by small writers that share one output stream and one table of words
 * for the language; the JSON is built from the same analysis, with fixed English keys. Both treat
 * a missing angular scale alike: results stay in solar radii and what needs arc seconds is dropped
 * or null. Usage errors and input that gives no path end in a message on the error stream and code
 * 1.
 */
#include "series/seriescommand.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>

#include "library/commandline.h"
#include "series/seriesplot.h"
#include "series/seriespng.h"
#include "series/seriesprediction.h"

namespace {

const char* const ContactNames[4] = {"I", "II", "III", "IV"};

// ---------------------------------------------------------------- the summary's words

struct Words {
    // The tables below fill these fields by position, and all are plain character pointers, so the
    // compiler accepts two texts in swapped order. A new field has to be put at the same place
    // here, in English and in German; one left out shifts every later text and leaves the last
    // pointer null.
    const char* pathFrom;             // "Mercury's path from "
    const char* recordFile;
    const char* resultsFile;
    // Written directly after a number. Spaces belong to the texts throughout this table, since the
    // writers add few of their own.
    const char* positionsFrom;        // " positions from "
    const char* photographs;
    const char* notComputable;        // "not computable (n/a) left out"
    const char* duplicates;
    const char* directions;
    const char* north;
    const char* southMirrored;
    const char* angles;
    const char* leastDistance;
    const char* solarRadii;
    const char* timeOfLeast;
    const char* direction;
    const char* positionAngle;
    const char* speed;
    const char* contactsWith;
    const char* kMeaning;
    const char* kCircles;             // "mean of N fitted Mercury circles": before and after N
    const char* kCirclesAfter;
    const char* kPrediction;
    const char* kAssumed;
    const char* noContact;            // "none: the path does not come within "
    const char* ofTheCentre;          // " solar radii of the centre"
    const char* atPositionAngle;
    const char* scale;
    const char* semidiameter;
    const char* meanRhoS;
    const char* fromPrediction;
    const char* noScale;
    // The two fit texts end with a semicolon because WriteScaleAndFit goes on with the weights on
    // an indented second line.
    const char* fitStraight;
    const char* fitPredicted;
    const char* statedWeights;
    const char* scaledByRoot;
    const char* equalWeights;
    const char* perCoordinate;
    const char* degreesOfFreedom;
    const char* residuals;
    const char* fromPath;
    const char* outlier;
    const char* outliers;
    const char* outlierLine;          // "  outlier: "
    const char* line;
    const char* observedMinusPredicted;
    const char* geocentric;
    const char* forPlace;
    const char* contact;
    const char* predicted;
    const char* notObserved;
    const char* noPredictedContact;
    const char* timeOfLeastShort;
    const char* leastDistanceShort;
    const char* pathPositionAngle;
    const char* sunSemidiameter;
    // Ends in "Delta T ", so whoever writes it must append the seconds and the closing " s.".
    // WriteComparison and ComparisonJson both do.
    const char* predictionConventions;
    const char* parallaxNote;
    const char* residualsPerPosition;
    const char* arcSeconds;
    const char* radiiUnit;
    const char* residualColumns;
    // Its columns match the row format of WriteResiduals: 7 for the line, then 2 + 8 for the time,
    // 2 + 10 for each residual, and 2 + 9 for the outlier mark, so the picture starts after 52
    // characters. A change of width there has to be made here in both languages.
    const char* residualHeader;
    const char* outlierMark;
    const char* east;
    const char* west;
};

// The labels of least distance, time, direction and speed are padded to 38 characters so that
// their values stand in one column.
const Words English{
    "Mercury's path from ",
    "record file",
    "results file",
    " positions from ",
    " photographs",
    " not computable (n/a) left out",
    " photographs held twice (same time and picture) counted once",
    "Directions: x' west (along the Sun's drift), y' ",
    "north",
    "south (mirrored pictures)",
    "; position angles from north through east",
    "Least distance from the Sun's centre: ",
    " solar radii",
    "Time of least distance:               ",
    "Direction of motion:                  ",
    "position angle ",
    "Speed:                                ",
    "Contacts with k = ",
    " (Mercury's radius over the Sun's; ",
    "mean of ",
    " fitted Mercury circles",
    "from the prediction",
    "assumed: the file gives no fitted Mercury circles and no prediction was chosen",
    "none: the path does not come within ",
    " solar radii of the centre",
    " at position angle ",
    "Angular scale: ",
    "the Sun's semidiameter ",
    ", the mean rhoS of the double exposures",
    " from the prediction (single images only)",
    "none: the series has no double exposure and no prediction was chosen; results in solar radii",
    "Fit: straight path at constant speed, least squares after outliers found by robust weights (Huber, then "
    "Tukey's biweight);",
    "Fit: the predicted path moved and turned to the positions (its bends as predicted), least squares after "
    "outliers found by robust weights (Huber, then Tukey's biweight);",
    "weights from the stated sigmas, reduced chi-square ",
    " (uncertainties scaled by its root)",
    "equal weights, uncertainties from the scatter: ",
    " per coordinate",
    " degrees of freedom",
    "Residuals: rms ",
    " from the path; ",
    " outlier",
    " outliers",
    "  outlier: ",
    "line ",
    "Observed minus predicted (",
    "geocentric",
    "for ",
    "  contact ",
    "predicted ",
    "not observed",
    "not predicted",
    "  time of least distance ",
    "  least distance ",
    "  path position angle ",
    "  Sun's semidiameter (measured) ",
    "Prediction: the ephemeris (VSOP87 with ERFA), solar radius 959.63\" at 1 AU, Mercury's radius 2439.7 km, "
    "Delta T ",
    "The prediction is geocentric: an observer's parallax moves the topocentric path by several arc seconds "
    "and the contacts by up to about two minutes. No correction for the observer's place is made; --site "
    "gives the place's own prediction.",
    "\nResiduals per position (",
    "arc seconds",
    "solar radii",
    "; along the motion, and across it to the left of the motion):\n",
    "   line        UT       along      across           picture\n",
    "outlier",
    "E",
    "W",
};

// Same order as English. The singular and plural of the outlier count are the same word in German,
// yet both entries must stay to keep the later texts in their places. Letters outside ASCII take
// two bytes in UTF-8, so padding has to be judged by characters and not by bytes.
const Words German{
    "Merkurs Bahn aus ",
    "Protokolldatei",
    "Ergebnisdatei",
    " Positionen aus ",
    " Aufnahmen",
    " nicht berechenbar (n/a), weggelassen",
    " doppelt enthaltene Aufnahmen (gleiche Zeit und gleiches Bild) einmal gezählt",
    "Richtungen: x' West (mit der Drift der Sonne), y' ",
    "Nord",
    "Süd (gespiegelte Bilder)",
    "; Positionswinkel von Nord über Ost",
    "Kleinster Abstand von der Sonnenmitte: ",
    " Sonnenradien",
    "Zeit des kleinsten Abstands:          ",
    "Bewegungsrichtung:                    ",
    "Positionswinkel ",
    "Geschwindigkeit:                      ",
    "Kontakte mit k = ",
    " (Merkurradius durch Sonnenradius; ",
    "Mittel von ",
    " angepassten Merkurkreisen",
    "aus der Vorhersage",
    "angenommen: die Datei hat keine angepassten Merkurkreise, und keine Vorhersage wurde gewählt",
    "keiner: die Bahn kommt der Mitte nicht näher als ",
    " Sonnenradien",
    " bei Positionswinkel ",
    "Winkelmaß: ",
    "Sonnenradius ",
    ", Mittel von rhoS der Doppelbelichtungen",
    " aus der Vorhersage (nur Einzelbilder)",
    "keines: die Reihe hat keine Doppelbelichtung, und keine Vorhersage wurde gewählt; Ergebnisse in Sonnenradien",
    "Anpassung: gerade Bahn mit gleichförmiger Geschwindigkeit, kleinste Quadrate nach Ausreißersuche mit robusten "
    "Gewichten (Huber, dann Tukeys Biweight);",
    "Anpassung: die vorhergesagte Bahn, zu den Positionen verschoben und gedreht (ihre Krümmung wie vorhergesagt), "
    "kleinste Quadrate nach Ausreißersuche mit robusten Gewichten (Huber, dann Tukeys Biweight);",
    "Gewichte aus den angegebenen Sigmas, reduziertes Chi-Quadrat ",
    " (Unsicherheiten mit seiner Wurzel skaliert)",
    "gleiche Gewichte, Unsicherheiten aus der Streuung: ",
    " je Koordinate",
    " Freiheitsgrade",
    "Residuen: rms ",
    " von der Bahn; ",
    " Ausreißer",
    " Ausreißer",
    "  Ausreißer: ",
    "Zeile ",
    "Beobachtet minus vorhergesagt (",
    "geozentrisch",
    "für ",
    "  Kontakt ",
    "vorhergesagt ",
    "nicht beobachtet",
    "nicht vorhergesagt",
    "  Zeit des kleinsten Abstands ",
    "  kleinster Abstand ",
    "  Positionswinkel der Bahn ",
    "  Sonnenradius (gemessen) ",
    "Vorhersage: Ephemeride (VSOP87 mit ERFA), Sonnenradius 959.63\" bei 1 AE, Merkurradius 2439.7 km, Delta T ",
    "Die Vorhersage ist geozentrisch: die Parallaxe des Beobachters verschiebt die topozentrische Bahn um einige "
    "Bogensekunden und die Kontakte um bis zu etwa zwei Minuten. Sie wird nicht korrigiert; --site gibt die "
    "Vorhersage für den eigenen Ort.",
    "\nResiduen je Position (",
    "Bogensekunden",
    "Sonnenradien",
    "; längs der Bewegung und quer dazu, links der Bewegung):\n",
    "  Zeile        UT       längs        quer           Bild\n",
    "Ausreißer",
    "O",
    "W",
};

// Any number other than 1 gives English.
const Words& WordsOf(int language) { return language == 1 ? German : English; }

// A residual in arc seconds with an angular scale, else in solar radii.
double ResidualValue(const SeriesAnalysis& a, double radii)
{
    // Without a scale the semidiameter is NaN and would spoil the product, hence the test on the
    // source first. With a semidiameter of 950", a residual of 0.0005 radii becomes 0.475".
    return a.scaleSource != ScaleSource::None ? radii * a.semidiameterArcsec : radii;
}

std::string PointName(const AnalysedPoint& p, const Words& w)
{
    std::string name = w.line + std::to_string(p.source.line) + ", " + ClockTimeText(p.time);
    if (!p.source.picture.empty())
        name += ", " + p.source.picture;
    return name;
}

// "52.3700 N, 9.7300 E, 50 m"
std::string PlaceText(const ObserverPlace& place, const Words& w)
{
    // The sign goes into the letter, so the number itself is written without one: -33.5 becomes
    // "33.5000 S", and zero counts as north or east. N and S serve both languages, but east is O
    // in German, which is why those letters come from the table.
    return FixedText(std::abs(place.latitudeDegrees), 4) + (place.latitudeDegrees < 0 ? " S, " : " N, ") +
           FixedText(std::abs(place.longitudeDegrees), 4) + " " + (place.longitudeDegrees < 0 ? w.west : w.east) + ", " +
           FixedText(place.heightMeters, 0) + " m";
}

// Gives "2016-05-09, geocentric", or the date followed by "for" and the place.
std::string PredictionName(const SeriesPrediction& p, const Words& w)
{
    return p.date + ", " + (p.place ? w.forPlace + PlaceText(*p.place, w) : std::string(w.geocentric));
}

// ---------------------------------------------------------------- the summary, step by step

void WriteHeading(std::ostream& out, const SeriesAnalysis& a, const SeriesFile& file, const std::string& name, const Words& w)
{
    // Positions are counted from the analysis and photographs from the file. The numbers can
    // differ, because a double exposure holds two positions.
    out << w.pathFrom << name << " (" << (file.kind == SeriesFileKind::Record ? w.recordFile : w.resultsFile)
        << "): " << a.points.size() << w.positionsFrom
        << file.photographs << w.photographs;
    // This count and the duplicates are mentioned only when there are some, so an ordinary file
    // gets a short heading.
    if (file.notComputable > 0)
        out << "; " << file.notComputable << w.notComputable;
    if (file.duplicates > 0)
        out << "; " << file.duplicates << w.duplicates;
    out << "\n";
    // Taken from the analysis rather than from the command line, so the heading states the
    // directions the fit worked with.
    out << w.directions << (a.mirrored ? w.southMirrored : w.north) << w.angles << "\n\n";
}

void WritePath(std::ostream& out, const SeriesAnalysis& a, const Words& w)
{
    // The values in arc seconds are NaN without an angular scale. The arc second half of the first
    // line and the whole speed line are then left out instead of being printed as "n/a".
    const bool arcsec = a.scaleSource != ScaleSource::None;
    // Five decimals are the least shown; ValueAndSigmaText adds more where a small sigma would
    // otherwise lose its second digit.
    out << w.leastDistance << ValueAndSigmaText(a.minSeparationRadii.value, a.minSeparationRadii.sigma, 5) << w.solarRadii;
    if (arcsec)
        out << " = " << ValueAndSigmaText(a.minSeparationArcsec.value, a.minSeparationArcsec.sigma, 2, "\"");
    out << "\n";
    out << w.timeOfLeast << ClockTimeText(a.timeOfMinimum.value) << " UT ± " << FixedText(a.timeOfMinimum.sigma, 1) << " s\n";
    out << w.direction << w.positionAngle << ValueAndSigmaText(a.pathPositionAngle.value, a.pathPositionAngle.sigma, 3, "°")
        << "\n";
    if (arcsec)
        out << w.speed << ValueAndSigmaText(a.speedArcsecPerMinute.value, a.speedArcsecPerMinute.sigma, 4, "\"/min") << "\n";
}

void WriteContacts(std::ostream& out, const SeriesAnalysis& a, const Words& w)
{
    // k is stated ahead of the times because the contacts depend on it: they are the moments when
    // the centre stands 1 + k or 1 - k from the Sun's centre. The source tells the reader whether
    // k was measured, predicted or merely assumed.
    out << "\n" << w.contactsWith << FixedText(a.radiusRatio, 5) << w.kMeaning;
    if (a.radiusRatioSource == RadiusRatioSource::Circles)
        out << w.kCircles << a.radiusRatioCircles << w.kCirclesAfter;
    else
        out << (a.radiusRatioSource == RadiusRatioSource::Prediction ? w.kPrediction : w.kAssumed);
    out << "):\n";
    for (int c = 0; c < 4; ++c) {
        // Pads the name to five characters, four spaces after "I" and two after "III", so the
        // times line up.
        out << "  " << ContactNames[c] << std::string(5 - std::string(ContactNames[c]).size(), ' ');
        if (a.contacts[c])
            out << ClockTimeText(a.contacts[c]->time.value) << " UT ± " << FixedText(a.contacts[c]->time.sigma, 1) << " s  "
                << w.atPositionAngle
                << ValueAndSigmaText(a.contacts[c]->positionAngle.value, a.contacts[c]->positionAngle.sigma, 2, "°") << "\n";
        else
            out << w.noContact << (c == 0 || c == 3 ? "1 + k" : "1 - k") << w.ofTheCentre << "\n";
    }
}

void WriteScaleAndFit(std::ostream& out, const SeriesAnalysis& a, const Words& w)
{
    const bool arcsec = a.scaleSource != ScaleSource::None;
    out << "\n" << w.scale;
    // A measured semidiameter is shown with its sigma; one taken from the prediction stands
    // without, since the series did not measure it.
    if (a.scaleSource == ScaleSource::Measured)
        out << w.semidiameter << ValueAndSigmaText(a.semidiameterArcsec, a.semidiameterSigmaArcsec, 2, "\"") << w.meanRhoS
            << "\n";
    else if (a.scaleSource == ScaleSource::Prediction)
        out << w.semidiameter << FixedText(a.semidiameterArcsec, 2) << "\"" << w.fromPrediction << "\n";
    else
        out << w.noScale << "\n";
    // An empty bend is the mark of a straight fit, here and in the JSON's path_model.
    out << (a.bend.coefficients.empty() ? w.fitStraight : w.fitPredicted) << "\n     ";
    // Stated sigmas can be tested against the residuals, so they come with a chi-square; without
    // them the scatter itself is the estimate and is given instead. The remark on scaling appears
    // only above 1: a value of 2.25 stands for sigmas widened by 1.5, while one of 0.8 gets no
    // remark.
    if (a.sigmasFromFile)
        out << w.statedWeights << FixedText(a.reducedChiSquare, 2) << (a.reducedChiSquare > 1 ? w.scaledByRoot : "");
    else
        out << w.equalWeights
            << (arcsec ? FixedText(a.scatterRadii * a.semidiameterArcsec, 3) + "\"" : FixedText(a.scatterRadii, 6) + w.solarRadii)
            << w.perCoordinate;
    out << "; " << a.degreesOfFreedom << w.degreesOfFreedom << "\n";
}

void WriteOutliers(std::ostream& out, const SeriesAnalysis& a, const Words& w)
{
    const bool arcsec = a.scaleSource != ScaleSource::None;
    // Zero takes the plural, "0 outliers". The rms leaves these outliers out, so it can be small
    // although the list below shows positions far from the path.
    out << w.residuals << (arcsec ? FixedText(a.residualRmsArcsec, 3) + "\"" : FixedText(a.residualRmsRadii, 6) + w.solarRadii)
        << w.fromPath << a.outliers << (a.outliers == 1 ? w.outlier : w.outliers) << "\n";
    for (const AnalysedPoint& p : a.points)
        if (p.outlier)
            out << w.outlierLine << PointName(p, w) << "\n";
}

void WriteComparison(std::ostream& out, const PredictionComparison& c, const Words& w)
{
    const SeriesPrediction& p = c.prediction;
    // Every difference below is observed minus predicted: a contact predicted for 11:12:00 and
    // observed at 11:12:12 gives +12.0 s, a positive sign meaning later than predicted.
    out << "\n" << w.observedMinusPredicted << PredictionName(p, w) << "):\n";
    for (int i = 0; i < 4; ++i) {
        out << w.contact << ContactNames[i] << std::string(4 - std::string(ContactNames[i]).size(), ' ');
        // Has to come before the predicted time is written, because that dereferences the
        // optional. A contact that is not predicted gets no difference even if the fitted path has
        // one.
        if (!p.contacts[i]) {
            out << w.noPredictedContact << "\n";
            continue;
        }
        out << w.predicted << ClockTimeText(*p.contacts[i]) << " UT, ";
        // The position angle is dereferenced on the strength of this test alone, so the comparison
        // must set the seconds and the angle of a contact together or leave both empty.
        if (c.contactSeconds[i]) {
            out << SignedValueAndSigmaText(c.contactSeconds[i]->value, c.contactSeconds[i]->sigma, 1, " s") << ", "
                << w.positionAngle
                << SignedValueAndSigmaText(c.contactPositionAngleDegrees[i]->value, c.contactPositionAngleDegrees[i]->sigma, 2,
                                           "°");
        } else {
            out << w.notObserved;
        }
        out << "\n";
    }
    out << w.timeOfLeastShort << SignedValueAndSigmaText(c.timeOfMinimumSeconds.value, c.timeOfMinimumSeconds.sigma, 1, " s")
        << " (" << w.predicted << ClockTimeText(p.greatestTransit) << " UT)\n";
    out << w.leastDistanceShort << SignedValueAndSigmaText(c.minSeparationArcsec.value, c.minSeparationArcsec.sigma, 2, "\"")
        << " (" << w.predicted << FixedText(p.leastSeparationArcsec, 2) << "\")\n";
    out << w.pathPositionAngle
        << SignedValueAndSigmaText(c.pathPositionAngleDegrees.value, c.pathPositionAngleDegrees.sigma, 3, "°") << " ("
        << w.predicted << FixedText(p.PathPositionAngleDegrees(), 3) << "°)\n";
    // NaN marks a series without a measured Sun. In that case the scale, if there is one, came
    // from the prediction, and comparing it with itself would say nothing.
    if (std::isfinite(c.semidiameterArcsec.value))
        out << w.sunSemidiameter << SignedValueAndSigmaText(c.semidiameterArcsec.value, c.semidiameterArcsec.sigma, 2, "\"")
            << " (" << w.predicted << FixedText(p.semidiameterArcsec, 2) << "\")\n";
    out << w.predictionConventions << FixedText(p.deltaTSeconds, 1) << " s.\n";
    // The note on parallax concerns the geocentric prediction alone; one made for a place already
    // has the observer's position in it.
    if (!p.place)
        out << w.parallaxNote << "\n";
}

void WriteResiduals(std::ostream& out, const SeriesAnalysis& a, const Words& w)
{
    const bool arcsec = a.scaleSource != ScaleSource::None;
    // The unit is named once here and holds for both residual columns of all rows.
    out << w.residualsPerPosition << (arcsec ? w.arcSeconds : w.radiiUnit) << w.residualColumns << w.residualHeader;
    for (const AnalysedPoint& p : a.points) {
        // Holds the columns of limited width, about 43 characters. The mark and the picture name
        // are streamed separately, so a long name is not cut off by the buffer.
        char row[160];
        // The two choices show about the same fineness: at 950" to the radius, 0.000001 radii is
        // 0.00095".
        const int decimals = arcsec ? 3 : 6;
        std::snprintf(row, sizeof row, "%7d  %s  %10s  %10s  ", p.source.line, ClockTimeText(p.time).c_str(),
                      FixedText(ResidualValue(a, p.along), decimals).c_str(),
                      FixedText(ResidualValue(a, p.across), decimals).c_str());
        // The mark's own width, whatever its letters (UTF-8 counts bytes).
        const std::string mark = p.outlier ? w.outlierMark : "";
        // QString counts UTF-16 units, which gives 9 for "Ausreißer" where the byte string has 10.
        // The column is nine wide: no mark gives nine spaces, "outlier" two, and a mark that fills
        // it still gets one space from std::max, so it does not run into the picture name.
        const int markWidth = p.outlier ? int(QString::fromStdString(mark).size()) : 0;
        out << row << mark << std::string(std::max(1, 9 - markWidth), ' ') << p.source.picture << "\n";
    }
}

// ---------------------------------------------------------------- JSON

QJsonValue Number(double value)
{
    // JSON has no NaN or infinity. Null keeps the key in place, so a reader can tell "not known"
    // from a key that does not exist.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Reads the bytes as UTF-8, the encoding QString::fromStdString expects, so file and picture names
// have to be held in it.
QJsonValue Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// These words are values of the JSON format and do not follow the language option. The switch has
// no default case, which lets the compiler warn when an enumerator is added; the return after it
// is for values outside the enumeration.
const char* KSourceText(RadiusRatioSource source)
{
    switch (source) {
    case RadiusRatioSource::Circles: return "circles";
    case RadiusRatioSource::Prediction: return "prediction";
    case RadiusRatioSource::Default: return "default";
    }
    return "";
}

// Built like KSourceText, and with the same need to extend it when ScaleSource grows.
const char* ScaleSourceText(ScaleSource source)
{
    switch (source) {
    case ScaleSource::Measured: return "measured";
    case ScaleSource::Prediction: return "prediction";
    case ScaleSource::None: return "none";
    }
    return "";
}

QJsonValue ContactJson(const std::optional<Contact>& c)
{
    // A contact the path does not reach is null, not an object full of nulls, so one test is
    // enough for the reader.
    if (!c)
        return QJsonValue(QJsonValue::Null);
    QJsonObject contact;
    contact["ut"] = Text(ClockTimeText(c->time.value));
    contact["sigma_s"] = Number(c->time.sigma);
    contact["position_angle_deg"] = Number(c->positionAngle.value);
    contact["position_angle_sigma_deg"] = Number(c->positionAngle.sigma);
    return contact;
}

// Null when the series was not compared with a prediction. Otherwise it holds the predicted values
// next to the differences, so that the observed ones can be recovered by adding the two.
QJsonValue ComparisonJson(const SeriesAnalysis& a)
{
    if (!a.comparison)
        return QJsonValue(QJsonValue::Null);
    const PredictionComparison& c = *a.comparison;
    const SeriesPrediction& p = c.prediction;
    QJsonObject contacts;
    for (int i = 0; i < 4; ++i) {
        // Two kinds of absence are kept apart: a contact that is not predicted is null as a whole,
        // while one predicted but not observed is an object with its predicted time and angle and
        // nulls for the differences.
        if (!p.contacts[i]) {
            contacts[ContactNames[i]] = QJsonValue(QJsonValue::Null);
            continue;
        }
        QJsonObject contact;
        contact["predicted_ut"] = Text(ClockTimeText(*p.contacts[i]));
        // Relies on the prediction giving a position angle for every contact that has a time; the
        // test above covers the time alone.
        contact["predicted_position_angle_deg"] = Number(*p.contactPositionAngles[i]);
        const auto& seconds = c.contactSeconds[i];
        const auto& angle = c.contactPositionAngleDegrees[i];
        contact["observed_minus_predicted_s"] = seconds ? Number(seconds->value) : QJsonValue(QJsonValue::Null);
        contact["observed_minus_predicted_sigma_s"] = seconds ? Number(seconds->sigma) : QJsonValue(QJsonValue::Null);
        contact["position_angle_observed_minus_predicted_deg"] = angle ? Number(angle->value) : QJsonValue(QJsonValue::Null);
        contacts[ContactNames[i]] = contact;
    }
    QJsonObject json;
    json["name"] = Text(p.date);
    json["kind"] = p.place ? "topocentric" : "geocentric";
    if (p.place) {
        QJsonObject site;
        site["lat"] = p.place->latitudeDegrees;
        site["lon"] = p.place->longitudeDegrees;
        site["height_m"] = p.place->heightMeters;
        json["site"] = site;
    } else {
        // Written out as null so that the key is present for both kinds of prediction.
        json["site"] = QJsonValue(QJsonValue::Null);
    }
    json["contacts"] = contacts;
    json["greatest_transit_ut"] = Text(ClockTimeText(p.greatestTransit));
    json["time_of_minimum_observed_minus_predicted_s"] = Number(c.timeOfMinimumSeconds.value);
    json["time_of_minimum_observed_minus_predicted_sigma_s"] = Number(c.timeOfMinimumSeconds.sigma);
    json["min_separation_predicted_arcsec"] = Number(p.leastSeparationArcsec);
    json["min_separation_observed_minus_predicted_arcsec"] = Number(c.minSeparationArcsec.value);
    json["min_separation_observed_minus_predicted_sigma_arcsec"] = Number(c.minSeparationArcsec.sigma);
    json["path_position_angle_predicted_deg"] = Number(p.PathPositionAngleDegrees());
    json["path_position_angle_observed_minus_predicted_deg"] = Number(c.pathPositionAngleDegrees.value);
    json["path_position_angle_observed_minus_predicted_sigma_deg"] = Number(c.pathPositionAngleDegrees.sigma);
    json["speed_predicted_arcsec_per_min"] = Number(p.SpeedArcsecPerMinute());
    json["semidiameter_predicted_arcsec"] = Number(p.semidiameterArcsec);
    json["semidiameter_observed_minus_predicted_arcsec"] = Number(c.semidiameterArcsec.value);
    json["mercury_radius_predicted_arcsec"] = Number(p.mercuryRadiusArcsec);
    json["delta_t_s"] = Number(p.deltaTSeconds);
    // One note or the other, not both as in the summary: with a place, the constants and Delta T;
    // without one, the remark on parallax. The English table is used whatever the language, in
    // keeping with the keys.
    json["note"] = p.place ? Text(std::string(English.predictionConventions) + FixedText(p.deltaTSeconds, 1) + " s.")
                           : Text(English.parallaxNote);
    return json;
}

QJsonObject PointJson(const SeriesAnalysis& a, const AnalysedPoint& p)
{
    // The unit is part of the key for the two residuals: along_arcsec with an angular scale,
    // along_radii without. A reader has to look for both forms. West and north keep their names,
    // as they are in solar radii either way.
    const bool arcsec = a.scaleSource != ScaleSource::None;
    QJsonObject point;
    point["line"] = p.source.line;
    point["ut"] = Text(ClockTimeText(p.time));
    point["picture"] = Text(p.source.picture);
    point["mercury"] = p.source.mercury;
    point["west"] = Number(p.west);
    point["north"] = Number(p.north);
    point[arcsec ? "along_arcsec" : "along_radii"] = Number(ResidualValue(a, p.along));
    point[arcsec ? "across_arcsec" : "across_radii"] = Number(ResidualValue(a, p.across));
    point["outlier"] = p.outlier;
    return point;
}

// ---------------------------------------------------------------- the command line

struct Arguments {
    std::string file;
    bool json = false;
    std::string plot;
    // Filled by --transit or by --prediction; empty means that no comparison is made.
    std::optional<predict::CalendarDate> transit;
    // Set only together with a transit, which ArgumentsOf enforces. Empty means a geocentric
    // prediction.
    std::optional<ObserverPlace> place;
    bool mirrored = false;
    // 1 German, 2 English, the numbering that SeriesErrorText uses too.
    int language = 2;
};

// Ignores case, so "path.PNG" counts as a PNG. The check of the arguments, the choice of writer
// and SeriesCommandDrawsPng all go through here and so agree on what a PNG name is.
bool EndsWith(const QString& text, const char* end)
{
    return text.endsWith(QLatin1String(end), Qt::CaseInsensitive);
}

// Holds the option objects themselves, because the parser is asked about them by object after
// parsing. RunSeriesCommand and SeriesCommandDrawsPng both set up their parser from it and
// therefore accept the same options.
struct Options {
    QCommandLineOption json{"json", "One JSON object instead of the summary."};
    QCommandLineOption plot{"plot", "Draw the disc, the positions, the path and the residuals (PNG or SVG).", "FILE"};
    QCommandLineOption transit{"transit",
                               "Compare with the prediction of the transit under way on that UT date (1700 to 2200).",
                               "DATE"};
    QCommandLineOption site{"site",
                            "The observer's place for the prediction: latitude (north +), longitude (east +) in "
                            "degrees, height in metres (default 0).",
                            "LAT,LON[,H]"};
    QCommandLineOption prediction{"prediction", "Compare with the prediction of 2016-05-09 or 2019-11-11.", "YEAR"};
    QCommandLineOption mirrored{"mirrored", "The pictures are mirrored (star diagonal): y' points south."};
    QCommandLineOption language{"language", "Language of the summary and the plot (default en).", "de|en"};

    void AddTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            "Fits Mercury's path across the Sun to the positions of a results file (mercury.txt) or a\n"
            "record file (mercury.csv) and prints the least distance from the Sun's centre, its time,\n"
            "the direction of motion and the contact times, each with its 1-sigma; with --transit,\n"
            "observed minus predicted for the Earth's centre or, with --site, for the observer's place.");
        parser.addPositionalArgument("FILE", "The results file (.txt) or record file (.csv) of a series.");
        // An option declared above but missing from this list is unknown to the parser, and a
        // command line that uses it is refused.
        parser.addOptions({json, plot, transit, site, prediction, mirrored, language});
    }
};

// Its name heads the error messages of RunSeriesCommand.
const CommandIdentity Command{"tessaro-series", SeriesCommandVersion, "Usage: tessaro-series FILE [options]"};

predict::CalendarDate TransitDate(const QString& text)
{
    // A date that is malformed or not in the calendar is refused here, before the range is looked
    // at, so the user learns which of the two is wrong.
    const std::optional<predict::CalendarDate> date = ParseDate(text.toStdString());
    if (!date)
        throw CommandLineError{"--transit wants a date that exists, written YYYY-MM-DD, not \"" + text.toStdString() + "\""};
    // Turns a date into a single number of days, so that the range test needs no comparison by
    // year, month and day. The first and the last predicted date are themselves accepted.
    const auto day = [](const predict::CalendarDate& d) { return predict::JulianDateAtMidnight(d); };
    if (day(*date) < day(FirstPredictedDate) || day(*date) > day(LastPredictedDate))
        throw CommandLineError{"--transit wants a date from " + predict::DateText(FirstPredictedDate) + " to " +
                               predict::DateText(LastPredictedDate) + ", not " + text.toStdString()};
    return *date;
}

// Checks what the parser cannot: the number of files, the values of the options and which of them
// go together. The first fault found is thrown as CommandLineError, before any file is read.
Arguments ArgumentsOf(const QCommandLineParser& parser, const Options& o)
{
    Arguments a;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        throw CommandLineError{"which file? Give a results file (.txt) or a record file (.csv)"};
    if (files.size() > 1)
        throw CommandLineError{"one file only, not also \"" + files[1].toStdString() + "\""};
    a.file = files[0].toStdString();
    a.json = parser.isSet(o.json);
    a.mirrored = parser.isSet(o.mirrored);
    if (parser.isSet(o.plot)) {
        const QString plot = parser.value(o.plot);
        // The ending is what chooses the format later on, so a name with another one is refused
        // here rather than after the fit has been done.
        if (!EndsWith(plot, ".png") && !EndsWith(plot, ".svg"))
            throw CommandLineError{"--plot wants a file name ending in .png or .svg, not \"" + plot.toStdString() + "\""};
        a.plot = plot.toStdString();
    }
    // Must precede the two blocks below: both write the same field, and the second would silently
    // replace the date of the first.
    if (parser.isSet(o.transit) && parser.isSet(o.prediction))
        throw CommandLineError{"--prediction and --transit both name the transit: give one"};
    if (parser.isSet(o.transit))
        a.transit = TransitDate(parser.value(o.transit));
    if (parser.isSet(o.prediction)) {
        const QString year = parser.value(o.prediction);
        if (year != "2016" && year != "2019")
            throw CommandLineError{"--prediction wants 2016 or 2019, not \"" + year.toStdString() + "\" (--transit DATE names any)"};
        // From here on the year is no different from a date given with --transit: 2019 stands for
        // 2019-11-11.
        a.transit = year == "2016" ? predict::CalendarDate{2016, 5, 9} : predict::CalendarDate{2019, 11, 11};
    }
    if (parser.isSet(o.site)) {
        // Tests the stored transit and not the option, so --prediction satisfies it as well. This
        // block has to stay after the two that set the transit.
        if (!a.transit)
            throw CommandLineError{"--site needs the transit: add --transit DATE"};
        const PlaceArgument place = ParsePlaceArgument(parser.value(o.site), "--site");
        a.place = ObserverPlace{place.latitudeDegrees, place.longitudeDegrees, place.heightMeters};
    }
    if (parser.isSet(o.language)) {
        const QString language = parser.value(o.language);
        if (language != "de" && language != "en")
            throw CommandLineError{"--language wants de or en, not \"" + language.toStdString() + "\""};
        a.language = language == "de" ? 1 : 2;
    }
    return a;
}

// ---------------------------------------------------------------- running

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as they are in the text, and an existing file is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the state is read, because buffered text may reach the disk only now. A
    // failure to open, write or close leaves the stream in a failed state, so the result covers
    // all three.
    file.close();
    return bool(file);
}

bool WritePlot(const SeriesAnalysis& analysis, const Arguments& arguments)
{
    const Plot plot = SeriesPlot(analysis, arguments.file, arguments.language);
    // ArgumentsOf has let through .png and .svg alone, so whatever is not PNG here is SVG. Both
    // writers report failure as false, which the caller turns into its message.
    return EndsWith(QString::fromStdString(arguments.plot), ".png") ? WritePlotPng(plot, arguments.plot)
                                                                    : WriteTextFile(arguments.plot, PlotSvg(plot));
}

} // namespace

std::string SeriesSummaryText(const SeriesAnalysis& a, const SeriesFile& file, const std::string& name, int language)
{
    const Words& w = WordsOf(language);
    // The text is gathered in a string stream, so the writers below can be used without knowing
    // where the summary ends up. They run in the order of the page, and several begin with the
    // blank line that parts them from the block before.
    std::ostringstream out;
    WriteHeading(out, a, file, name, w);
    WritePath(out, a, w);
    WriteContacts(out, a, w);
    WriteScaleAndFit(out, a, w);
    WriteOutliers(out, a, w);
    if (a.comparison)
        WriteComparison(out, *a.comparison, w);
    WriteResiduals(out, a, w);
    return out.str();
}

QJsonObject SeriesJson(const SeriesAnalysis& a, const SeriesFile& file, const std::string& name)
{
    QJsonObject contacts;
    // All four keys are present whatever the path does; a contact it misses is null.
    for (int c = 0; c < 4; ++c)
        contacts[ContactNames[c]] = ContactJson(a.contacts[c]);
    QJsonArray outliers, residuals;
    // One pass fills both lists in the order of the points. An outlier appears in both: in full
    // among the residuals, where it carries its flag, and in short form in its own list.
    for (const AnalysedPoint& p : a.points) {
        residuals.append(PointJson(a, p));
        if (p.outlier)
            outliers.append(QJsonObject{{"line", p.source.line}, {"ut", Text(ClockTimeText(p.time))}, {"picture", Text(p.source.picture)}});
    }
    QJsonObject json;
    json["file"] = Text(name);
    json["kind"] = file.kind == SeriesFileKind::Record ? "record" : "results";
    // The cast is needed because QJsonValue has no constructor for size_t and the conversion would
    // be ambiguous.
    json["points"] = int(a.points.size());
    json["photographs"] = file.photographs;
    json["not_computable"] = file.notComputable;
    json["duplicates"] = file.duplicates;
    json["mirrored"] = a.mirrored;
    json["path_model"] = a.bend.coefficients.empty() ? "straight" : "prediction";
    json["min_separation_arcsec"] = Number(a.minSeparationArcsec.value);
    json["min_separation_sigma_arcsec"] = Number(a.minSeparationArcsec.sigma);
    json["min_separation_radii"] = Number(a.minSeparationRadii.value);
    json["min_separation_sigma_radii"] = Number(a.minSeparationRadii.sigma);
    json["time_of_minimum_ut"] = Text(ClockTimeText(a.timeOfMinimum.value));
    json["time_of_minimum_sigma_s"] = Number(a.timeOfMinimum.sigma);
    json["path_position_angle_deg"] = Number(a.pathPositionAngle.value);
    json["path_position_angle_sigma_deg"] = Number(a.pathPositionAngle.sigma);
    json["speed_arcsec_per_min"] = Number(a.speedArcsecPerMinute.value);
    json["speed_sigma_arcsec_per_min"] = Number(a.speedArcsecPerMinute.sigma);
    json["contacts"] = contacts;
    json["k"] = Number(a.radiusRatio);
    json["k_source"] = KSourceText(a.radiusRatioSource);
    json["k_circles"] = a.radiusRatioCircles;
    json["semidiameter_arcsec"] = Number(a.semidiameterArcsec);
    // The sigma's default is 0, which without a scale would read as an exact value; NaN makes it
    // null, like the semidiameter itself.
    json["semidiameter_sigma_arcsec"] = Number(a.scaleSource == ScaleSource::None ? NotANumber : a.semidiameterSigmaArcsec);
    json["semidiameter_source"] = ScaleSourceText(a.scaleSource);
    json["residual_rms_arcsec"] = Number(a.residualRmsArcsec);
    json["residual_rms_radii"] = Number(a.residualRmsRadii);
    json["weights"] = a.sigmasFromFile ? "stated sigmas" : "scatter";
    json["reduced_chi_square"] = Number(a.reducedChiSquare);
    json["scatter_per_coordinate_radii"] = Number(a.scatterRadii);
    json["degrees_of_freedom"] = a.degreesOfFreedom;
    json["outliers"] = outliers;
    json["residuals"] = residuals;
    json["prediction"] = ComparisonJson(a);
    return json;
}

// Answers from the arguments alone, without reading a file or printing anything. A line that does
// not parse gives false and no message. As for any QCommandLineParser list, the program's name
// comes first.
bool SeriesCommandDrawsPng(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.AddTo(parser);
    if (!parser.parse(arguments) || !parser.isSet(options.plot))
        return false;
    return EndsWith(parser.value(options.plot), ".png");
}

// Returns the exit code: 0 when the result has been written, 1 for an error reported on err. What
// ParseCommandLine settles itself ends with the code it gives.
int RunSeriesCommand(const QStringList& commandLine, std::ostream& out, std::ostream& err)
{
    QCommandLineParser parser;
    const Options options;
    options.AddTo(parser);
    // A value means the command line has been dealt with and nothing is left to run; an empty
    // result means go on.
    if (const std::optional<int> done = ParseCommandLine(parser, commandLine, Command, out, err))
        return *done;
    Arguments arguments;
    // Kept apart from the block below since the two catch different types. These messages are
    // English, as the language option may itself be what is wrong; the later ones are in the
    // chosen language.
    try {
        arguments = ArgumentsOf(parser, options);
    } catch (const CommandLineError& e) {
        err << Command.name << ": " << e.message << "\n";
        return 1;
    }
    try {
        const SeriesFile file = ReadSeriesFile(arguments.file);
        // Declared outside the call because AnalyseSeries gets a pointer to it: the prediction
        // must live until the fit returns. It needs the file's input, so it cannot be made before
        // the file is read.
        std::optional<SeriesPrediction> prediction;
        if (arguments.transit)
            prediction = PredictionForSeries(file.input, *arguments.transit, arguments.place);
        const SeriesAnalysis analysis =
            AnalyseSeries(file.input, {prediction ? &*prediction : nullptr, arguments.mirrored});
        // The plot comes before any output, so when it cannot be written nothing has gone to out,
        // and a caller that reads the result does not take a failed run for a complete one.
        if (!arguments.plot.empty() && !WritePlot(analysis, arguments)) {
            err << Command.name << ": cannot write the plot " << arguments.plot << "\n";
            return 1;
        }
        // The language has no effect on the JSON, though an error on the way to it is still worded
        // in that language.
        if (arguments.json)
            out << QJsonDocument(SeriesJson(analysis, file, arguments.file)).toJson().toStdString();
        else
            out << SeriesSummaryText(analysis, file, arguments.file, arguments.language);
        return 0;
    } catch (const SeriesError& e) {
        err << Command.name << ": " << SeriesErrorText(e, arguments.file, arguments.language) << "\n";
        return 1;
    }
}
