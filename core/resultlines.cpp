#include "core/resultlines.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "library/ansi.h"

namespace {

constexpr int64_t SecondsPerDay = 24 * 60 * 60;

// Field widths of the results file.
constexpr int TimeWidthSingle = 12;
constexpr int TimeWidthDouble = 10;
constexpr int NumberWidth = 12;
constexpr int RhoSWidth = 10;

// A number of the results file: the width code's text, right-aligned in its column.
std::string Column(Real value, Real code, int width)
{
    return PadLeft(FormatNumber(value, code), width);
}

std::string PictureField(const std::string& pictureFolder, const std::string& pictureName)
{
    return "' " + pictureFolder + pictureName;
}

// count characters of a UTF-8 text from character index first (counted from 0).
std::string MidChars(const std::string& text, int first, int count)
{
    const size_t skipped = LeftChars(text, first).size();
    return LeftChars(std::string_view(text).substr(skipped), count);
}

std::string TwoDigits(int64_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

// Where a results name splits into folder (with its '/') and the file's own name.
size_t NameStart(const std::string& fullName)
{
    const size_t slash = fullName.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string ResultsHeaderLine1()
{
    return "Position of Mercury (rho',theta',x',y') on the sun";
}

std::string ResultsHeaderLine2()
{
    std::string line = PadLeft("UT", TimeWidthDouble);
    for (const char* title : {"rho'", "theta'", "x'", "y'", "rhoS"})
        line += PadLeft(title, NumberWidth);
    return line + "  picture";
}

std::string SingleResultsLine(const std::string& timeText, const SingleEvaluation& e, const std::string& pictureFolder,
                              const std::string& pictureName)
{
    // A single image measures no angular scale; its place holds 0.
    return PadLeft(timeText, TimeWidthSingle) + Column(e.RhoPrime, 1.6L, NumberWidth) +
           Column(e.ThetaPrime, 3.3L, NumberWidth) + Column(e.XPrime, 1.6L, NumberWidth) +
           Column(e.YPrime, 1.6L, NumberWidth) + Column(0, 2.2L, RhoSWidth) + PictureField(pictureFolder, pictureName);
}

std::array<std::string, 2> DoubleResultsLines(const std::string& timeText, int32_t timeDifference, const DoubleEvaluation& e,
                                              const std::string& pictureFolder, const std::string& pictureName)
{
    const auto numbers = [](const MercuryEvaluation& m) {
        return Column(m.RhoPrime, 1.4L, NumberWidth) + Column(m.ThetaPrime, 3.3L, NumberWidth) +
               Column(m.XPrime, 1.6L, NumberWidth) + Column(m.YPrime, 1.6L, NumberWidth);
    };
    return {
        PadLeft(timeText, TimeWidthDouble) + numbers(e.Mercury[0]),
        PadLeft(SecondExposureTime(timeText, timeDifference), TimeWidthDouble) + numbers(e.Mercury[1]) +
            Column(e.RhoS, 2.2L, RhoSWidth) + PictureField(pictureFolder, pictureName),
    };
}

std::array<std::string, 5> PixelHeaderLines(const std::string& declinationText)
{
    return {
        "Pixel positions of Sun 1, Sun 2, Mercury 1 and Mercury 2",
        "",
        "deltaS\t" + declinationText,
        "",
        "UT\tdelta t\txS1\tyS1\trS1\txS2\tyS2\trS2\txM1\tyM1\txM2\tyM2",
    };
}

std::array<std::string, 13> PixelRecordFields(const std::string& timeText, const std::string& timeDifferenceText,
                                              const std::array<PreciseCircle, 5>& marked, Real psi)
{
    const auto pixels = [](Real value) { return FormatNumber(value, 3.0L); };
    const PreciseCircle& sun1 = marked[1];
    const PreciseCircle& sun2 = marked[2];
    const PreciseCircle& mercury1 = marked[3];
    const PreciseCircle& mercury2 = marked[4];
    return {
        timeText,
        timeDifferenceText,
        pixels(sun1.ShownX()), pixels(sun1.ShownY()), pixels(sun1.ShownRadius()),
        pixels(sun2.ShownX()), pixels(sun2.ShownY()), pixels(sun2.ShownRadius()),
        pixels(mercury1.ShownX()), pixels(mercury1.ShownY()),
        pixels(mercury2.ShownX()), pixels(mercury2.ShownY()),
        FormatNumber(psi, 3.2L) + "!!!",
    };
}

std::string PixelRecordLine(const std::string& timeText, const std::string& timeDifferenceText,
                            const std::array<PreciseCircle, 5>& marked, Real psi)
{
    std::string line;
    for (const std::string& field : PixelRecordFields(timeText, timeDifferenceText, marked, psi)) {
        if (!line.empty())
            line += '\t';
        line += field;
    }
    return line;
}

std::string ClockTimeText(double secondsOfDay)
{
    long long whole = std::llround(secondsOfDay);
    whole = ((whole % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(whole / 3600), int(whole / 60 % 60), int(whole % 60));
    return text;
}

std::string SecondExposureTime(const std::string& timeText, int32_t timeDifference)
{
    const int64_t hours = LeadingNumber(MidChars(timeText, 0, 2));
    const int64_t minutes = LeadingNumber(MidChars(timeText, 3, 2));
    const int64_t seconds = LeadingNumber(MidChars(timeText, 6, 2));
    int64_t time = (hours * 60 + minutes) * 60 + seconds + timeDifference;
    // A series photographed across midnight goes on with the next day's clock.
    time %= SecondsPerDay;
    if (time < 0)
        time += SecondsPerDay;
    return TwoDigits(time / 3600) + ":" + TwoDigits(time / 60 % 60) + ":" + TwoDigits(time % 60);
}

int32_t LeadingNumber(const std::string& field)
{
    size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

std::string PixelFileNameOf(const std::string& resultsFullName)
{
    const size_t nameStart = NameStart(resultsFullName);
    size_t insertAt = resultsFullName.find(".txt", nameStart);
    if (insertAt == std::string::npos) {
        const size_t dot = resultsFullName.rfind('.');
        insertAt = dot != std::string::npos && dot >= nameStart ? dot : resultsFullName.size();
    }
    std::string name = resultsFullName;
    return name.insert(insertAt, "Pixel");
}

std::string ResultPictureFileNameOf(const std::string& resultsFullName)
{
    const size_t nameStart = NameStart(resultsFullName);
    const size_t dot = resultsFullName.rfind('.');
    const size_t extensionStart = dot != std::string::npos && dot >= nameStart ? dot : resultsFullName.size();
    return resultsFullName.substr(0, extensionStart) + ".bmp";
}

std::string RecordFileNameOf(const std::string& resultsFullName)
{
    const std::string picture = ResultPictureFileNameOf(resultsFullName);
    return picture.substr(0, picture.size() - 4) + ".csv";
}

// ---------------------------------------------------------------- the record file's rows

namespace {

RecordCircle RecordCircleOf(const PreciseCircle& c)
{
    return {double(c.X), double(c.Y), double(c.Radius), double(c.SigmaX()), double(c.SigmaY()), double(c.SigmaRadius()),
            c.Fitted};
}

void SetPosition(RecordRow& row, const MercuryEvaluation& m)
{
    row.rho = double(m.RhoPrime);
    row.rhoSigma = double(m.RhoPrimeSigma);
    row.thetaDegrees = double(m.ThetaPrime);
    row.thetaSigmaDegrees = double(m.ThetaPrimeSigma);
    row.x = double(m.XPrime);
    row.xSigma = double(m.XPrimeSigma);
    row.y = double(m.YPrime);
    row.ySigma = double(m.YPrimeSigma);
}

RecordRow CommonRow(const RecordContext& context)
{
    RecordRow row;
    row.ut = context.timeText;
    row.picture = context.picturePath;
    row.reductionFactor = context.reductionFactor;
    row.declinationDegrees = double(context.declinationDegrees);
    return row;
}

} // namespace

RecordRow SingleRecordRow(const RecordContext& context, Real betaDegrees, const PreciseCircle& sun,
                          const PreciseCircle& mercury, const SingleEvaluation& e)
{
    RecordRow row = CommonRow(context);
    row.sunImages = 1;
    row.mercury = 1;
    row.rotationDegrees = double(betaDegrees);
    row.sun1 = RecordCircleOf(sun);
    row.mercury1 = RecordCircleOf(mercury);
    row.psiDegrees = double(betaDegrees);   // the entered direction, taken as exact
    row.psiSigmaDegrees = 0;
    SetPosition(row, e);
    return row;
}

std::array<RecordRow, 2> DoubleRecordRows(const RecordContext& context, int32_t timeDifference,
                                          const std::array<PreciseCircle, 5>& marked, const DoubleEvaluation& e)
{
    std::array<RecordRow, 2> rows;
    for (int k = 0; k < 2; ++k) {
        RecordRow& row = rows[k];
        row = CommonRow(context);
        if (k == 1) row.ut = SecondExposureTime(context.timeText, timeDifference);
        row.sunImages = 2;
        row.mercury = k + 1;
        row.timeDifferenceSeconds = timeDifference;
        row.sun1 = RecordCircleOf(marked[1]);
        row.sun2 = RecordCircleOf(marked[2]);
        row.mercury1 = RecordCircleOf(marked[3]);
        row.mercury2 = RecordCircleOf(marked[4]);
        row.psiDegrees = double(e.Psi);
        row.psiSigmaDegrees = double(e.PsiSigma);
        SetPosition(row, e.Mercury[k]);
        row.rhosArcmin = double(e.RhoS);
        row.rhosSigmaArcmin = double(e.RhoSSigma);
    }
    return rows;
}
