// What the program proposes besides the last answers, through the real program in both builds:
// the next photograph of the folder in the file-open dialog, the photograph's EXIF time in UT
// at the time prompt, and Mercury 1 where the earlier photographs of the run put it.
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

#include "app/state.h"
#include "harness/Program.h"
#include "harness/TestFiles.h"
#include "library/opendialog.h"
#include "tools/exif.h"
#include "tools/samples.h"
#include "tools/seriessamples.h"

namespace {

void FitAndConfirm(User& user) { user.Type("f").WaitIdle().Press(Qt::Key_Return).WaitIdle(); }

bool DialogShown()
{
    return State.OpenPictureDialog && State.OpenPictureDialog->Dialog() && State.OpenPictureDialog->Dialog()->isVisible();
}

// "YYYY:MM:DD HH:MM:SS" of a camera whose clock runs two hours ahead of UT, on 2016-05-09.
std::string CameraClock(double utSeconds)
{
    const long long s = std::llround(utSeconds) + 7200;
    char text[64];
    std::snprintf(text, sizeof text, "2016:05:09 %02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

} // namespace

class TestProposals : public QObject {
    Q_OBJECT

private slots:
    void proposalsAlongASeries_data()
    {
        QTest::addColumn<char>("letter");
        QTest::newRow("English") << 'e';
        QTest::newRow("German") << 'g';
    }

    // Three photographs of a series (named so that their order by name is that of their times,
    // and a fourth file that is no photograph), each with its EXIF time: Return takes the time
    // proposed, the dialog proposes the next photograph, and the third photograph's Mercury 1
    // is proposed where the first two put it, a long way from where the second had it.
    void proposalsAlongASeries()
    {
        QFETCH(char, letter);
        QTemporaryDir folder;
        SeriesSampleSettings settings = DefaultSeriesSettings();
        settings.firstTime += 600;
        settings.lastTime -= 600;
        settings.count = 3;
        settings.picture = RealisticSampleSpec();
        settings.picture.width = 1400;
        settings.picture.height = 800;
        settings.picture.sunRadius = 220;
        const SeriesSample series = MakeSeriesSample(settings);
        const std::vector<std::string> pictures = WriteSeriesSample(series, folder.path().toStdString());
        for (size_t i = 0; i < pictures.size(); ++i)
            AddExifToJpegFile(pictures[i], {CameraClock(series.photographs[i].time), "", "+02:00"});

        ProgramRun program(letter, folder.path());
        User user;
        QStringList proposedFiles;
        Circle proposedMercury;
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (i == 0) {
                user.Accept();   // the results file's name
            } else {
                user.Press(Qt::Key_Escape).WaitUntil(DialogShown, "the file-open dialog").Do([&] {
                    proposedFiles << QString::fromStdString(State.OpenPictureDialog->FileName);
                });
            }
            // The reduction factor, then Return on every other prompt: the time is the proposal.
            user.Choose(QString::fromStdString(pictures[i])).Answer("2").Accept().Accept().Accept().Accept();
            if (i == 0)
                user.Answer("0").Answer("0").Answer("240");
            else
                user.Accept().Accept().Accept();
            user.WaitIdle();
            FitAndConfirm(user);   // Sun 1
            FitAndConfirm(user);   // Sun 2
            if (i == 2) user.Do([&] { proposedMercury = State.CurrentCircle; });
            for (int k = 0; k < 2; ++k) {
                const SamplePoint mercury = series.photographs[i].truth.mercuryCentres[k];
                user.Do([mercury] { BringCircleNear(mercury.x, mercury.y, 2); }).WaitIdle();
                FitAndConfirm(user);
            }
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        }
        user.Press(Qt::Key_Escape).WaitUntil(DialogShown, "the file-open dialog").Do([&] {
            proposedFiles << QString::fromStdString(State.OpenPictureDialog->FileName);
        });
        user.Choose(QString::fromStdString(pictures[0])).Answer("2").Accept().Accept().Accept().Accept().Accept()
            .Accept().Accept().WaitIdle();
        program.Run(user, 180000);

        // The dialog proposed the next photograph by name; after the last, none.
        QCOMPARE(proposedFiles, (QStringList{"series02.jpg", "series03.jpg", ""}));
        // The results file holds the EXIF times in UT, taken by Return.
        const QList<QByteArray> lines = ReadFileBytes(folder.filePath("mercury.txt")).split('\n');
        for (size_t i = 0; i < pictures.size(); ++i) {
            const long long s = std::llround(series.photographs[i].time);
            char time[48];
            std::snprintf(time, sizeof time, "  %02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            QVERIFY2(lines.value(int(2 + 2 * i)).startsWith(time), lines.value(int(2 + 2 * i)).constData());
        }
        // Mercury 1 of the third photograph proposed where it is, within two displayed pixels.
        const SamplePoint truth = series.photographs[2].truth.mercuryCentres[0];
        QVERIFY2(std::hypot(proposedMercury.X - (truth.x - 0.5) / 2, proposedMercury.Y - (truth.y - 0.5) / 2) < 2,
                 qPrintable(QString("%1 %2 against %3 %4").arg(proposedMercury.X).arg(proposedMercury.Y)
                                .arg((truth.x - 0.5) / 2).arg((truth.y - 0.5) / 2)));
    }

    // A single image taken just after the second contact, Mercury's centre a third of its radius
    // outside the limb, its EXIF date and time stating when: f takes Mercury's size from the
    // transit under way then and fits it in the notch it makes in the limb, its radius held there.
    void mercurysSizeFromThePhotographsDate()
    {
        QTemporaryDir folder;
        SampleSpec spec = RealisticSampleSpec();
        spec.exposure = SampleExposure::Single;
        spec.width = 1000;
        spec.height = 800;
        spec.sunRadius = 300;
        spec.sunX = 500;
        spec.sunY = 400;
        spec.psiDegrees = 0;
        spec.thetaDegrees = 60;
        const double k = spec.mercuryAngularRadiusArcsec / (spec.sunAngularRadiusArcmin * 60);
        spec.rho = 1 + k / 3;
        spec.mercuryMinimumRadius = 0;
        spec.time = "12:00:00";
        const std::string path = folder.filePath("limb.jpg").toStdString();
        const SampleTruth truth = WriteSample(spec, path);
        AddExifToJpegFile(path, {CameraClock(12 * 3600), "", "+02:00"});

        ProgramRun program('e', folder.path());
        User user;
        // The picture fits on the screen: Return takes the EXIF time and the declination; a
        // single image.
        user.Accept().Choose(QString::fromStdString(path)).Accept().Accept().Answer("1").Accept().Answer("0")
            .Answer("0").Answer("270").WaitIdle();
        std::optional<PreciseCircle> sun, mercury;
        std::string message;
        user.Type("f").WaitIdle().Do([&] { sun = State.CurrentFit; }).Press(Qt::Key_Return).WaitIdle();
        const SamplePoint centre = truth.mercuryCentres[0];
        // Twice: the keyboard's buffer takes so many arrow presses at a time.
        user.Do([centre] { BringCircleNear(centre.x, centre.y, 1); }).WaitIdle()
            .Do([centre] { BringCircleNear(centre.x, centre.y, 1); }).WaitIdle()
            .Type("f").WaitIdle()
            .Do([&] {
                mercury = State.CurrentFit;
                message = State.StatusMessage;
            })
            .Press(Qt::Key_Return).WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        program.Run(user, 60000);
        QVERIFY(sun.has_value());
        QVERIFY2(mercury.has_value(), message.c_str());
        QVERIFY2(std::hypot(double(mercury->X) - centre.x, double(mercury->Y) - centre.y) < 0.5,
                 qPrintable(QString("%1 %2 against %3 %4").arg(double(mercury->X)).arg(double(mercury->Y))
                                .arg(centre.x).arg(centre.y)));
        const double share = double(mercury->Radius / sun->Radius);
        QVERIFY2(std::fabs(share / k - 1) < 0.01, qPrintable(QString("k %1 against %2").arg(share).arg(k)));
    }
};

QTEST_MAIN(TestProposals)
#include "test_proposals.moc"
