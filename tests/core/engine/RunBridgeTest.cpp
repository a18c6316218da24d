// A real run's reports reach the bridge's thread as queued signals, in order, and the overwrite
// question is answered there while the worker waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/RunBridge.h"
#include "core/input/InputPaths.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

TEST(RunBridge, ReportsArriveOnTheBridgesThread)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ConversionEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(PELLUMAR_PROGRAM_DIR, error)) << error;
    MediaCatalogue catalogue("Korvane Drennick");
    catalogue.BuildCatalogue({"/nonexistent/Presets.xml", {}});

    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 1;
    const std::string clip = test::ReadAll(test::CachedClip("bridge-160x120.mp4", spec));
    test::TempDir dir;
    std::vector<ConversionItem> items(2);
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir.Write("in/" + std::to_string(i) + ".mp4", clip);
        ASSERT_TRUE(MakeItem(engine, path, items[static_cast<std::size_t>(i)]));
    }
    dir.Write("out/1.wav", "old");

    QThread* uiThread = QThread::currentThread();
    std::vector<QString> asked;
    bool askedOnUiThread = false;
    RunBridge bridge([&](int index, const QString& file) {
        askedOnUiThread = QThread::currentThread() == uiThread;
        asked.push_back(QString::number(index) + ":" + file);
        return OverwriteAnswer::Yes;
    });
    QStringList events;
    bool allOnUiThread = true;
    const auto note = [&](const QString& event) {
        allOnUiThread = allOnUiThread && QThread::currentThread() == uiThread;
        events << event;
    };
    QObject::connect(&bridge, &RunBridge::Started,
                     [&](int i) { note(QString("start %1").arg(i)); });
    QObject::connect(&bridge, &RunBridge::Finished,
                     [&](int i, int state) { note(QString("end %1 %2").arg(i).arg(state)); });
    QObject::connect(&bridge, &RunBridge::Position, [&](int, qint64) { note("position"); });
    bool ended = false;
    QObject::connect(&bridge, &RunBridge::Ended, [&] {
        note("ended");
        ended = true;
    });

    RunSettings settings;
    settings.outputFolder = dir.File("out");
    settings.preset = catalogue.FindFormat("WAV")->Presets()[0].get();
    std::vector<ConversionItem*> pointers = {&items[0], &items[1]};
    ConversionRun run(engine, pointers, settings, bridge);
    run.Prepare();
    ASSERT_TRUE(run.Start());
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.Wait();
    QCoreApplication::processEvents();

    ASSERT_TRUE(ended);
    EXPECT_TRUE(allOnUiThread);
    EXPECT_TRUE(askedOnUiThread);
    EXPECT_EQ(asked, std::vector<QString>{"1:1.wav"});
    events.removeAll("position");
    EXPECT_EQ(events, (QStringList{"start 0", "end 0 2", "start 1", "end 1 2", "ended"}));
    EXPECT_NE(test::ReadAll(dir.File("out/1.wav")), "old");
}

}  // namespace
}  // namespace pellumar
