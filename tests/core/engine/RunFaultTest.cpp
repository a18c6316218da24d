// Faults that strike while a batch run converts, on real files through the real run and engine:
// the output's file system full, the output folder removed or made read-only, the input deleted
// or cut short. Whatever happens, the target is complete or absent, no part file is left, a
// failed item says which file it failed on, and a file the run was allowed to replace is not
// touched unless the run succeeds.
//
// The output folder lies in a small tmpfs mounted in a mount namespace of this process's own,
// so nothing is seen outside the test. A fault is set off from the run's own progress reports,
// on the worker thread while the engine waits for the report to return, so it lands exactly
// where the run is then: with the output open and partly written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionRun.h"
#include "core/input/InputPaths.h"
#include "support/Media.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

// Long enough that its output fills the small file systems below midway, cheap to encode.
constexpr double kClipSeconds = 12.0;

std::string Clip()
{
    test::ClipSpec spec;
    spec.seconds = kClipSeconds;
    spec.sampleRate = 22050;
    return test::CachedClip("run-fault-320x240-12s.mp4", spec);
}

// Reports of one item and the fault set off by its first position. The engine opens the output
// and writes its header before it reads the first packet, and reports that packet's position at
// once, then at most every tenth of a second: the first report is the one that comes while the
// output is being written however fast the machine converts (on a fast one the next may come
// only at the end).
class FaultObserver : public RunObserver {
public:
    std::function<void()> fault;

    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::No; }
    void ItemStarted(int) override {}
    void ItemFinished(int, ItemState) override {}
    void ItemTotal(int, std::int64_t milliseconds) override { total = milliseconds; }
    void ItemPosition(int, std::int64_t milliseconds) override
    {
        if (fired || !fault || total <= 0)
            return;
        fired = true;
        firedAt = milliseconds;
        fault();
    }
    void ItemStatus(int, const std::string&) override {}
    void ItemMessage(int, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        messages.push_back(text);
    }
    void RunEnded() override {}

    std::int64_t total = 0;
    bool fired = false;
    std::int64_t firedAt = -1;
    std::vector<std::string> messages;

private:
    std::mutex m_mutex;
};

enum class Fault {
    None,            // the file system is too small for the output
    FolderRemoved,   // the output folder and all in it are removed
    FolderMoved,     // the output folder is renamed
    FolderReadOnly,  // nothing can be created, renamed or removed in the output folder any more
    InputDeleted,
    InputTruncated,  // the input is cut to half its size
};

struct FaultCase {
    const char* name;
    std::string_view format;
    Fault fault;
    // The tmpfs's size beyond an existing target, as a share of the output a run without faults
    // writes, or a number of bytes less than that output (negative); 0: room enough.
    double room;
    bool existingTarget;  // the target exists already and the run may replace it
    bool converts;
    const char* reason;  // in the failed item's message
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunFault : public testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite()
    {
        s_mountable = test::EnterPrivateMountNamespace(s_mountError);
        s_engine = new ConversionEngine;
        std::string error;
        s_engine->Load(PELLUMAR_PROGRAM_DIR, error);
        s_catalogue = new MediaCatalogue("Korvane Drennick");
        s_catalogue->BuildCatalogue({"/nonexistent/Presets.xml", {}});
        s_references = new test::TempDir;
    }
    static void TearDownTestSuite()
    {
        delete s_references;
        delete s_catalogue;
        delete s_engine;
    }

    static const Preset* PresetOf(std::string_view format)
    {
        OutputFormat* f = s_catalogue->FindFormat(format);
        return f->Presets()[static_cast<std::size_t>(f->DefaultPreset())].get();
    }

    // Converts `item` into `folder` in a run of its own, as the window and the command line run.
    static ItemState Convert(ConversionItem& item, std::string_view format,
                             const std::string& folder, bool overwrite, FaultObserver& observer)
    {
        RunSettings settings;
        settings.outputFolder = folder;
        settings.overwrite = overwrite;
        settings.preset = PresetOf(format);
        ConversionRun run(*s_engine, {&item}, settings, observer);
        run.Prepare();
        EXPECT_TRUE(run.Start());
        run.Wait();
        return item.state;
    }

    // The size of the clip's output in `format` when nothing goes wrong, measured once.
    static std::int64_t ReferenceSize(std::string_view format)
    {
        static std::map<std::string, std::int64_t, std::less<>> s_sizes;
        if (const auto found = s_sizes.find(format); found != s_sizes.end())
            return found->second;
        ConversionItem item;
        EXPECT_TRUE(MakeItem(*s_engine, Clip(), item));
        FaultObserver observer;
        const std::string folder = s_references->File(std::string(format));
        fs::create_directories(folder);
        EXPECT_EQ(Convert(item, format, folder, false, observer), ItemState::Converted);
        std::error_code error;
        const auto size = static_cast<std::int64_t>(fs::file_size(item.outputPath, error));
        s_sizes.emplace(std::string(format), error ? 0 : size);
        return error ? 0 : size;
    }

    static std::set<std::string> Entries(const std::string& folder)
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.insert(entry.path().filename().string());
        return names;
    }

    static bool s_mountable;
    static std::string s_mountError;
    static ConversionEngine* s_engine;
    static MediaCatalogue* s_catalogue;
    static test::TempDir* s_references;
    test::TempDir dir;
};

bool RunFault::s_mountable = false;
std::string RunFault::s_mountError;
ConversionEngine* RunFault::s_engine = nullptr;
MediaCatalogue* RunFault::s_catalogue = nullptr;
test::TempDir* RunFault::s_references = nullptr;

TEST_P(RunFault, TargetIsCompleteOrAbsent)
{
    const FaultCase& c = GetParam();
    if (!s_mountable)
        GTEST_SKIP() << "No tmpfs can be mounted here (" << s_mountError
                     << "); the faults need root or CAP_SYS_ADMIN.";
    ASSERT_TRUE(s_engine->IsLoaded());
    // A file system too small for the output is sized by the output a run without faults
    // writes; the other faults get room enough.
    const std::int64_t reference = c.room != 0 ? ReferenceSize(c.format) : 0;
    if (c.room != 0) {
        ASSERT_GT(reference, 200 * 1024) << "the output is too small to fail midway";
    }

    const std::string input = dir.Write("in/clip.mp4", test::ReadAll(Clip()));
    ConversionItem item;
    ASSERT_TRUE(MakeItem(*s_engine, input, item));

    const std::string old(96 * 1024, 'o');
    std::int64_t size = c.room > 0   ? static_cast<std::int64_t>(c.room * reference)
                        : c.room < 0 ? reference + static_cast<std::int64_t>(c.room)
                                     : 64 << 20;
    if (c.existingTarget)
        size += static_cast<std::int64_t>(old.size());
    const std::string mountPoint = dir.File("fs");
    fs::create_directories(mountPoint);
    test::SmallTmpfs tmpfs(mountPoint, size);
    ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
    const std::string folder = mountPoint + "/out";
    fs::create_directories(folder);
    const std::string target =
        folder + "/clip" + std::string(PresetOf(c.format)->format().Extension());
    if (c.existingTarget)
        dir.Write("fs/out/" + FileNameOf(target), old);

    const std::string moved = mountPoint + "/moved";
    FaultObserver observer;
    bool covered = false;
    switch (c.fault) {
        case Fault::None:
            break;
        case Fault::FolderRemoved:
            observer.fault = [&] { fs::remove_all(folder); };
            break;
        case Fault::FolderMoved:
            observer.fault = [&] { fs::rename(folder, moved); };
            break;
        case Fault::FolderReadOnly:
            observer.fault = [&] {
                const std::string error = test::CoverReadOnly(folder);
                covered = error.empty();
                EXPECT_EQ(error, "");
            };
            break;
        case Fault::InputDeleted:
            observer.fault = [&] { ASSERT_EQ(unlink(input.c_str()), 0); };
            break;
        case Fault::InputTruncated:
            observer.fault = [&] {
                ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(fs::file_size(input) / 2)), 0);
            };
            break;
    }
    const ItemState state = Convert(item, c.format, folder, c.existingTarget, observer);
    if (covered) {
        // Whatever the run left is looked at in the folder as it really is.
        EXPECT_EQ(test::Uncover(folder), "");
    }
    EXPECT_EQ(item.outputPath, target);

    // The fault struck while the output was being written.
    if (c.fault != Fault::None) {
        ASSERT_TRUE(observer.fired) << "the run ended before its progress reached the fault";
        EXPECT_LT(observer.firedAt, observer.total * 9 / 10);
    }

    std::set<std::string> expected;
    if (c.converts) {
        EXPECT_EQ(state, ItemState::Converted) << testing::PrintToString(observer.messages);
        const test::ProbedFile probed = test::Probe(target);
        ASSERT_TRUE(probed.ok);
        EXPECT_NEAR(probed.duration, kClipSeconds, 0.3);
        EXPECT_FALSE(item.ShortOutput());
        expected.insert(FileNameOf(target));
    } else {
        EXPECT_EQ(state, ItemState::Error);
        const std::string named = "\"" + (c.fault == Fault::InputTruncated ? input : target) + "\"";
        const bool said = std::any_of(observer.messages.begin(), observer.messages.end(),
                                      [&](const std::string& text) {
                                          return text.find(named) != std::string::npos &&
                                                 text.find(c.reason) != std::string::npos;
                                      });
        EXPECT_TRUE(said) << "no message names " << named << " with \"" << c.reason
                          << "\": " << testing::PrintToString(observer.messages);
        if (c.existingTarget && c.fault != Fault::FolderRemoved && c.fault != Fault::FolderMoved) {
            EXPECT_TRUE(test::ReadAll(target) == old) << "the existing target was changed";
            expected.insert(FileNameOf(target));
        }
    }
    if (c.fault == Fault::FolderRemoved || c.fault == Fault::FolderMoved) {
        EXPECT_FALSE(fs::exists(folder)) << "the folder came back";
        if (c.fault == Fault::FolderMoved) {
            // Only the file that was there before moved with the folder.
            EXPECT_EQ(Entries(moved), std::set<std::string>{FileNameOf(target)});
            EXPECT_TRUE(test::ReadAll(moved + "/" + FileNameOf(target)) == old);
        }
    } else {
        EXPECT_EQ(Entries(folder), expected) << "a part file or a partial target was left";
    }
}

constexpr const char* kFull = "No space left on device";
constexpr const char* kGone = "was removed or moved while converting";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFault,
    testing::Values(
        // The file system fills up halfway through the output, or only as the index is written
        // (MP4 moves its index to the front at the end; AVI appends it).
        FaultCase{"full_mp4", "MP4", Fault::None, 0.5, false, false, kFull},
        FaultCase{"full_mp4_existing", "MP4", Fault::None, 0.5, true, false, kFull},
        FaultCase{"full_at_index_mp4", "MP4", Fault::None, -6 * 1024, false, false, kFull},
        FaultCase{"full_at_index_avi", "AVI", Fault::None, -6 * 1024, true, false, kFull},
        FaultCase{"full_wav", "WAV", Fault::None, 0.5, false, false, kFull},
        FaultCase{"folder_removed_mp4", "MP4", Fault::FolderRemoved, 0, false, false, kGone},
        FaultCase{"folder_removed_avi", "AVI", Fault::FolderRemoved, 0, true, false, kGone},
        FaultCase{"folder_moved_mp4", "MP4", Fault::FolderMoved, 0, true, false, kGone},
        FaultCase{"read_only_mp4", "MP4", Fault::FolderReadOnly, 0, false, false,
                  "Read-only file system"},
        FaultCase{"read_only_avi_existing", "AVI", Fault::FolderReadOnly, 0, true, false,
                  "Read-only file system"},
        FaultCase{"input_deleted_mp4", "MP4", Fault::InputDeleted, 0, false, true, ""},
        FaultCase{"input_deleted_avi_existing", "AVI", Fault::InputDeleted, 0, true, true, ""},
        FaultCase{"input_truncated_mp4", "MP4", Fault::InputTruncated, 0, false, false,
                  "was cut short while converting"},
        FaultCase{"input_truncated_avi_existing", "AVI", Fault::InputTruncated, 0, true, false,
                  "was cut short while converting"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
