// The readers of results files and record files: both kinds told apart by content, files from
// restarted programs, CR LF and LF, "n/a", blanks in paths, and bad files.
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "core/records.h"
#include "app/results.h"
#include "series/seriesfile.h"
#include "harness/SeriesFiles.h"
#include "harness/TestFiles.h"

Q_DECLARE_METATYPE(SeriesErrorKind)

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The error a text gives, with its line; kind CannotRead stands for none.
std::pair<SeriesErrorKind, int> ErrorOf(const std::string& text)
{
    try {
        ParseSeriesText(text);
    } catch (const SeriesError& e) {
        return {e.kind, e.line};
    }
    return {SeriesErrorKind::CannotRead, 0};
}

// The worked lines: a double exposure, then a single image.
const std::string WorkedExample = "Position of Mercury (rho',theta',x',y') on the sun\r\n"
                                  "        UT        rho'      theta'          x'          y'        rhoS  picture\r\n"
                                  "  12:00:00      0.8205     177.905   -0.820000    0.030000\r\n"
                                  "  12:02:30      0.8205     177.905   -0.820000    0.030000     15.86' /home/ann/transit/Hannover1200.jpg\r\n"
                                  "    12:40:00    0.707107      15.000    0.683013    0.183013      0.00' /home/ann/transit/single.jpg\r\n";

} // namespace

class TestSeriesFile : public QObject {
    Q_OBJECT

private slots:
    void resultsWorkedExample()
    {
        const SeriesFile file = ParseSeriesText(WorkedExample);
        QCOMPARE(file.kind, SeriesFileKind::Results);
        QCOMPARE(file.photographs, 2);
        QCOMPARE(int(file.input.points.size()), 3);
        const auto& p = file.input.points;
        QCOMPARE(p[0].timeOfDay, 12 * 3600);
        QCOMPARE(p[1].timeOfDay, 12 * 3600 + 150);
        QCOMPARE(p[2].timeOfDay, 12 * 3600 + 40 * 60);
        QCOMPARE(p[0].x, -0.82);
        QCOMPARE(p[0].y, 0.03);
        QCOMPARE(p[2].x, 0.683013);
        QCOMPARE(p[2].y, 0.183013);
        QCOMPARE((std::array{p[0].sunImages, p[1].sunImages, p[2].sunImages}), (std::array{2, 2, 1}));
        QCOMPARE((std::array{p[0].mercury, p[1].mercury, p[2].mercury}), (std::array{1, 2, 1}));
        QCOMPARE((std::array{p[0].photograph, p[1].photograph, p[2].photograph}), (std::array{0, 0, 1}));
        QCOMPARE(p[0].picture, std::string("/home/ann/transit/Hannover1200.jpg"));
        QCOMPARE(p[2].picture, std::string("/home/ann/transit/single.jpg"));
        QCOMPARE((std::array{p[0].line, p[1].line, p[2].line}), (std::array{3, 4, 5}));
        // rhoS of the double exposure only; the single image's 0.00 is no measurement.
        QCOMPARE(file.input.sunRadiiArcmin, std::vector<double>{15.86});
        QCOMPARE(file.input.sunRadiusResolutionArcmin, 0.01);
        for (const SeriesPoint& point : p)
            QVERIFY(std::isnan(point.radiusRatio));   // no circles in a results file
        QVERIFY(std::isnan(p[0].sigmaX));
    }

    void resultsAsTheProgramWritesThem_data()
    {
        QTest::addColumn<bool>("doubles");
        QTest::addColumn<int>("positions");
        QTest::newRow("double exposures") << true << 16;
        QTest::newRow("single images") << false << 8;
    }

    void resultsAsTheProgramWritesThem()
    {
        QFETCH(bool, doubles);
        QFETCH(int, positions);
        TestSeries series;
        series.doubleExposures = doubles;
        series.folder = "/home/ann/Müller's transit/";
        const std::string text = ResultsFileText(series);
        const SeriesFile file = ParseSeriesText(text);
        QCOMPARE(int(file.input.points.size()), positions);
        QCOMPARE(file.photographs, 8);
        QCOMPARE(file.input.points.back().picture, std::string("/home/ann/Müller's transit/transit 8.jpg"));
        for (const SeriesPoint& p : file.input.points) {
            const auto [x, y] = series.path.At(p.timeOfDay);
            QVERIFY(std::abs(p.x - x) < 1e-6 && std::abs(p.y - y) < 1e-6);
        }
        QCOMPARE(int(file.input.sunRadiiArcmin.size()), doubles ? 8 : 0);

        // The same with LF line ends, and after a restart with the header written again.
        const SeriesFile lf = ParseSeriesText(Replaced(text, "\r\n", "\n"));
        QCOMPARE(lf.input.points.size(), file.input.points.size());
        TestSeries later = series;
        later.first += series.photographs * series.step;
        const std::string restarted = text + ResultsFileText(later);
        const SeriesFile both = ParseSeriesText(restarted);
        QCOMPARE(int(both.input.points.size()), 2 * positions);
        QCOMPARE(both.photographs, 16);
        QCOMPARE(both.input.points[positions].timeOfDay, later.first);
    }

    void notComputableIsLeftOut()
    {
        const std::string text = ResultsHeaderLine1() + "\r\n" + ResultsHeaderLine2() + "\r\n" +
                                 "  12:00:00         n/a         n/a         n/a         n/a\r\n"
                                 "  12:02:30         n/a         n/a         n/a         n/a       n/a' /p/a.jpg\r\n"
                                 "    12:40:00    0.707107      15.000    0.683013    0.183013      0.00' /p/b.jpg\r\n"
                                 "    12:50:00    0.707107      15.000         inf    0.183013      0.00' /p/c.jpg\r\n";
        const SeriesFile file = ParseSeriesText(text);
        QCOMPARE(file.notComputable, 3);
        QCOMPARE(int(file.input.points.size()), 1);
        QVERIFY(file.input.sunRadiiArcmin.empty());
    }

    void loneMercury1BeforeASingleImage()
    {
        // The program stopped between the two lines of a double exposure, and the next run
        // measured a single image: its line is no Mercury 2.
        const std::string text = "  12:00:00      0.8205     177.905   -0.820000    0.030000\r\n"
                                 "    12:40:00    0.707107      15.000    0.683013    0.183013      0.00' /p/single.jpg\r\n";
        const SeriesFile file = ParseSeriesText(text);
        QCOMPARE(int(file.input.points.size()), 2);
        QCOMPARE(file.input.points[0].mercury, 1);
        QCOMPARE(file.input.points[0].picture, std::string());
        QCOMPARE(file.input.points[1].sunImages, 1);
        QCOMPARE(file.photographs, 2);
    }

    void recordFile()
    {
        TestSeries series;
        series.folder = "/home/ann/a, \"b\"/";   // needs quoting
        const std::string text = RecordFileText(series, 0.0005, 0.0064);
        const SeriesFile file = ParseSeriesText(text);
        QCOMPARE(file.kind, SeriesFileKind::Record);
        QCOMPARE(int(file.input.points.size()), 16);
        QCOMPARE(file.photographs, 8);
        const SeriesPoint& second = file.input.points[1];
        QCOMPARE(second.mercury, 2);
        QCOMPARE(second.sunImages, 2);
        QCOMPARE(second.photograph, 0);
        QCOMPARE(file.input.points[2].photograph, 1);
        QCOMPARE(second.timeOfDay, series.first + 150);
        QCOMPARE(second.line, 3);
        QCOMPARE(second.picture, std::string("/home/ann/a, \"b\"/transit 1.jpg"));
        QCOMPARE(second.sigmaX, 0.0005);
        QCOMPARE(second.sigmaY, 0.0005);
        const auto [x, y] = series.path.At(series.first + 150);
        QCOMPARE(second.x, x);
        QCOMPARE(second.y, y);
        // k from every row's fitted Mercury circle; rhoS once per double exposure, written in full.
        for (const SeriesPoint& p : file.input.points)
            QVERIFY(std::abs(p.radiusRatio - 0.0064) < 1e-12);
        QCOMPARE(int(file.input.sunRadiiArcmin.size()), 8);
        QCOMPARE(file.input.sunRadiusResolutionArcmin, 0.0);

        // CR LF, a byte-order mark, a repeated header from a restart and a blank line read the same;
        // the rows written again after the restart are the same photographs, counted once.
        const std::string body = text.substr(text.find('\n') + 1);
        const std::string variant = "\xEF\xBB\xBF" + Replaced(text, "\n", "\r\n") + "\r\n" + RecordHeader() + "\r\n" + body;
        const SeriesFile restarted = ParseSeriesText(variant);
        QCOMPARE(int(restarted.input.points.size()), 16);
        QCOMPARE(restarted.duplicates, 8);
        QCOMPARE(restarted.input.points[1].x, second.x);
        QCOMPARE(restarted.input.points[1].picture, second.picture);
    }

    // x' and y' with sigmas of their own, each read from its own column; and k only where the fit
    // placed Mercury's circle.
    void recordSigmasAndFittedCircles_data()
    {
        QTest::addColumn<bool>("doubles");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("double exposures, fitted") << true << true;
        QTest::newRow("double exposures, Mercury placed by hand") << true << false;
        QTest::newRow("single images, fitted") << false << true;
    }

    void recordSigmasAndFittedCircles()
    {
        QFETCH(bool, doubles);
        QFETCH(bool, fitted);
        TestSeries series;
        series.doubleExposures = doubles;
        const SeriesFile file = ParseSeriesText(RecordFileText(series, 0.0003, 0.0011, 0.0064, fitted));
        QCOMPARE(int(file.input.points.size()), doubles ? 16 : 8);
        for (const SeriesPoint& p : file.input.points) {
            QCOMPARE(p.sigmaX, 0.0003);
            QCOMPARE(p.sigmaY, 0.0011);
            QCOMPARE(std::isnan(p.radiusRatio), !fitted);
        }
        // The analysis weights and draws each coordinate with its own.
        const SeriesAnalysis a = AnalyseSeries(file.input);
        QCOMPARE(a.points[1].sigmaWest, 0.0003);
        QCOMPARE(a.points[1].sigmaNorth, 0.0011);
        QCOMPARE(a.radiusRatioSource, fitted ? RadiusRatioSource::Circles : RadiusRatioSource::Default);
        // A 1-sigma of 0 or below states nothing to weight by: it counts as not stated.
        const SeriesFile zero = ParseSeriesText(RecordFileText(series, 0.0, -0.0011, 0.0064, fitted));
        QVERIFY(std::isnan(zero.input.points[0].sigmaX) && std::isnan(zero.input.points[0].sigmaY));
    }

    // A file that holds the same photographs twice (appended twice, or a restart that wrote them
    // again) counts each once and says how many it left out; new photographs after them count.
    void repeatedPhotographsCountOnce_data()
    {
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("doubles");
        QTest::newRow("results file, double exposures") << false << true;
        QTest::newRow("results file, single images") << false << false;
        QTest::newRow("record file, double exposures") << true << true;
        QTest::newRow("record file, single images") << true << false;
    }

    void repeatedPhotographsCountOnce()
    {
        QFETCH(bool, record);
        QFETCH(bool, doubles);
        TestSeries series;
        series.doubleExposures = doubles;
        series.noise = 0.0005;
        TestSeries later = series;
        later.first += series.photographs * series.step;
        later.seed = 2;
        const auto text = [record](const TestSeries& s) {
            return record ? RecordFileText(s, 0.0005, 0.0064) : ResultsFileText(s);
        };
        const std::string once = text(series);
        const std::string header = record ? RecordHeader() + "\n" : "";
        const std::string twice = once + once.substr(header.size()) + text(later).substr(header.size());
        const SeriesFile single = ParseSeriesText(once + text(later).substr(header.size()));
        const SeriesFile doubled = ParseSeriesText(twice);
        const int perPhotograph = doubles ? 2 : 1;
        QCOMPARE(doubled.photographs, 16);
        QCOMPARE(doubled.duplicates, 8);
        QCOMPARE(single.duplicates, 0);
        QCOMPARE(int(doubled.input.points.size()), 16 * perPhotograph);
        QCOMPARE(doubled.input.sunRadiiArcmin.size(), single.input.sunRadiiArcmin.size());
        for (size_t i = 0; i < doubled.input.points.size(); ++i) {
            QCOMPARE(doubled.input.points[i].timeOfDay, single.input.points[i].timeOfDay);
            QCOMPARE(doubled.input.points[i].x, single.input.points[i].x);
            QCOMPARE(doubled.input.points[i].photograph, single.input.points[i].photograph);
        }
        // And so the path is as certain as the photographs make it, no more.
        QCOMPARE(AnalyseSeries(doubled.input).minSeparationRadii.sigma, AnalyseSeries(single.input).minSeparationRadii.sigma);
    }

    void recordSingleImages()
    {
        TestSeries series;
        series.doubleExposures = false;
        const SeriesFile file = ParseSeriesText(RecordFileText(series, 0.001, 0.0064));
        QCOMPARE(int(file.input.points.size()), 8);
        QVERIFY(file.input.sunRadiiArcmin.empty());
        QCOMPARE(file.input.points[3].photograph, 3);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<SeriesErrorKind>("kind");
        QTest::addColumn<int>("line");
        const QByteArray header = QByteArray::fromStdString(ResultsHeaderLine1() + "\r\n" + ResultsHeaderLine2() + "\r\n");
        const QByteArray record = QByteArray::fromStdString(RecordHeader() + "\n");
        TestSeries series;
        series.photographs = 2;
        const QByteArray rows = QByteArray::fromStdString(RecordFileText(series, 0.001, 0.0064)).mid(record.size());
        QTest::newRow("empty") << QByteArray() << SeriesErrorKind::NotASeriesFile << 0;
        QTest::newRow("blank lines") << QByteArray("\r\n  \r\n") << SeriesErrorKind::NotASeriesFile << 0;
        QTest::newRow("prose") << QByteArray("Dear Ann,\nthe transit was lovely.\n") << SeriesErrorKind::NotASeriesFile << 0;
        QTest::newRow("other csv") << QByteArray("a,b,c\n1,2,3\n") << SeriesErrorKind::NotASeriesFile << 0;
        QTest::newRow("picture bytes") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << SeriesErrorKind::NotASeriesFile << 0;
        QTest::newRow("hour 25") << header + "  25:00:00      0.8205     177.905   -0.820000    0.030000\r\n"
                                 << SeriesErrorKind::BadTime << 3;
        QTest::newRow("minute 60") << header + "    12:60:00    0.707107      15.000    0.683013    0.183013      0.00' /p\r\n"
                                   << SeriesErrorKind::BadTime << 3;
        QTest::newRow("time without seconds") << header + "     12:40    0.707107      15.000    0.683013    0.183013      0.00' /p\r\n"
                                              << SeriesErrorKind::BadTime << 3;
        QTest::newRow("letters for a number") << header + "  12:00:00      0.8205     177.905   -0.82000x    0.030000\r\n"
                                              << SeriesErrorKind::BadNumber << 3;
        QTest::newRow("a field missing") << header + "  12:00:00      0.8205     177.905   -0.820000\r\n"
                                         << SeriesErrorKind::BadFieldCount << 3;
        QTest::newRow("record: a field missing") << record + rows.left(rows.indexOf(',', rows.lastIndexOf('\n', rows.size() - 2))) + "\n"
                                                 << SeriesErrorKind::BadFieldCount << 5;
        QTest::newRow("record: hour 24") << record + "24" + rows.mid(2) << SeriesErrorKind::BadTime << 2;
        QList<QByteArray> fields = rows.left(rows.indexOf('\n')).split(',');
        fields[42] = "half";   // the column x
        QTest::newRow("record: a word for x") << record + fields.join(',') + "\n" << SeriesErrorKind::BadNumber << 2;
        QTest::newRow("record: quote not closed") << record + "\"12:00:00,/p\n" << SeriesErrorKind::UnclosedQuote << 2;
        QTest::newRow("record: no x column") << QByteArray("ut,picture,sun_images,mercury,y\n12:00:00,/p,1,1,0.3\n")
                                             << SeriesErrorKind::MissingColumn << 1;
        // A damaged file: a position no measurement on the Sun gives.
        QTest::newRow("far off the Sun") << header + "  12:00:00      0.8205     177.905   -0.820000 320131.8\r\n"
                                         << SeriesErrorKind::NotOnTheSun << 3;
        fields = rows.left(rows.indexOf('\n')).split(',');
        fields[44] = "-3.5";   // the column y
        QTest::newRow("record: far off the Sun") << record + fields.join(',') + "\n" << SeriesErrorKind::NotOnTheSun << 2;
    }

    void badFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(SeriesErrorKind, kind);
        QFETCH(int, line);
        const auto [foundKind, foundLine] = ErrorOf(text.toStdString());
        QCOMPARE(foundKind, kind);
        QCOMPARE(foundLine, line);
    }

    void readingFiles()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("mercury.txt");
        WriteFileBytes(path, QByteArray::fromStdString(WorkedExample));
        QCOMPARE(int(ReadSeriesFile(path.toStdString()).input.points.size()), 3);
        for (const QString& unreadable : {folder.filePath("missing.txt"), folder.path()}) {
            try {
                ReadSeriesFile(unreadable.toStdString());
                QFAIL("no error");
            } catch (const SeriesError& e) {
                QCOMPARE(e.kind, SeriesErrorKind::CannotRead);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSeriesFile)
#include "test_seriesfile.moc"
