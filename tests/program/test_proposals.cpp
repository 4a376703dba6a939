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
};

QTEST_MAIN(TestProposals)
#include "test_proposals.moc"
