// Two programs on one preset store: the window, which read the store at start and writes it at
// exit, and another writer in between (an import on the command line, a second window). The
// window's write merges: what either side added or changed survives, what either deleted stays
// deleted. And the lock that keeps writers apart: its file, and that it goes with its holder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetStoreLock.h"
#include "support/FileNode.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Every catalogue in these tests is opened under this one name, so both writers work on the same
// factory of the store.
constexpr std::string_view kName = "Korvane Drennick";
using Names = std::vector<std::string>;

// Returns the catalogue's own format, not a copy, so an edit made through it is what that
// catalogue's next SavePresets merges and writes.
OutputFormat& Mp3(MediaCatalogue& catalogue)
{
    return *catalogue.FindFormat("MP3");
}

Names NamesOf(const OutputFormat& format)
{
    Names names;
    for (const auto& preset : format.Presets())
        names.push_back(preset->settings().name.str());
    return names;
}

// Compares the default by name, because a merge may shift positions while the default should stay
// on the same preset. An index outside the list, such as 0 on an emptied list, gives "(none)"
// instead of reading past the end.
std::string DefaultName(const OutputFormat& format)
{
    const auto& presets = format.Presets();
    const int index = format.DefaultPreset();
    return index >= 0 && static_cast<std::size_t>(index) < presets.size()
               ? presets[static_cast<std::size_t>(index)]->settings().name.str()
               : "(none)";
}

// The edits the presets manager makes, each keeping the default on its preset.
void Add(OutputFormat& format, const std::string& name, std::int32_t bitRate = 64000)
{
    // The new preset starts as a copy of the first one, so the list must not be empty. Clearing
    // the flags keeps a favourite or disabled mark of that first preset from being carried over.
    PresetSettings settings = format.Presets().front()->settings();
    settings.name = name;
    settings.flags = 0;
    settings.audioBitRate = bitRate;
    auto preset = std::make_unique<Preset>(format);
    preset->InitFromSettings(settings);
    format.Presets().push_back(std::move(preset));
}

// Changes the name only: the preset keeps its position and its other settings, and the default
// index stays valid.
void Rename(OutputFormat& format, std::size_t index, const std::string& name)
{
    Preset& preset = *format.Presets()[index];
    PresetSettings settings = preset.settings();
    settings.name = name;
    preset.InitFromSettings(settings);
}

void Remove(OutputFormat& format, int index)
{
    auto& presets = format.Presets();
    presets.erase(presets.begin() + index);
    const int def = format.DefaultPreset();
    // Keeps the index on the same preset after the list closes up. With the default at 2, removing
    // 1 gives 1 and removing 3 leaves 2; removing 2 itself falls back to 0, the first preset left.
    format.SetDefaultPreset(def == index ? 0 : def > index ? def - 1 : def);
}

void MoveToEnd(OutputFormat& format, int index)
{
    auto& presets = format.Presets();
    // Remembers the default by address. Moving the owning pointer to the end does not move the
    // preset itself, so the loop can find it again at its new index. The default index must be
    // valid on entry.
    const Preset* chosen = presets[static_cast<std::size_t>(format.DefaultPreset())].get();
    auto moved = std::move(presets[static_cast<std::size_t>(index)]);
    presets.erase(presets.begin() + index);
    presets.push_back(std::move(moved));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].get() == chosen)
            format.SetDefaultPreset(static_cast<int>(i));
    }
}

// The MP3 presets every case starts from, in store order. The cases address them by index, from 0
// for "Good Quality" to 3 for "For Apple TV".
const Names kBuiltIn = {"Good Quality", "High Quality", "Higher Quality", "For Apple TV"};

Names Plus(Names names, const Names& more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// One merge scenario: an edit by each side, and what a fresh reader of the store must find
// afterwards, order included.
struct MergeCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    std::function<void(MediaCatalogue&)> theirs;  // written by the other program first
    std::function<void(MediaCatalogue&)> ours;    // then by the window
    Names mp3;
    std::string mp3Default;
    // The name expected on the first FLV preset. The default value is the built-in one, for cases
    // that leave FLV alone.
    std::string flvFirst = "Modem Quality";
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out)
{
    *out << c.what;
}

// A store in a folder of its own, and catalogues opened on it as the programs open it.
class TwoWriters : public testing::Test {
protected:
    std::string Store() const { return dir.File("Presets.xml"); }

    // Each call builds a new catalogue from what the store holds at that moment. What it read then
    // is the state its later edits are measured against, so the point at which a test calls Open
    // matters.
    std::unique_ptr<MediaCatalogue> Open() const
    {
        auto catalogue = std::make_unique<MediaCatalogue>(std::string(kName));
        catalogue->BuildCatalogue({Store(), {}});
        return catalogue;
    }

    test::TempDir dir;
};

// TwoWriters already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StoreMerge : public TwoWriters, public testing::WithParamInterface<MergeCase> {};

TEST_P(StoreMerge, KeepsBothSidesChanges)
{
    const MergeCase& c = GetParam();
    ASSERT_TRUE(Open()->SavePresets());  // the store holds the built-in presets
    // Must be opened before the other program writes. Opened later, it would read their changes as
    // its own starting point and there would be nothing to merge.
    const auto window = Open();          // reads it at start
    {
        const auto other = Open();
        c.theirs(*other);
        ASSERT_TRUE(other->SavePresets());
    }
    c.ours(*window);
    std::string why;
    ASSERT_TRUE(window->SavePresets(&why)) << why;

    // Read back through a new catalogue, so the checks see the file and not the window's memory.
    const auto after = Open();
    EXPECT_EQ(NamesOf(Mp3(*after)), c.mp3);
    EXPECT_EQ(DefaultName(Mp3(*after)), c.mp3Default);
    EXPECT_EQ(after->FindFormat("FLV")->Presets()[0]->settings().name.str(), c.flvFirst);
    // The window holds what it wrote.
    EXPECT_EQ(test::ReadAll(Store()), PresetsToXml(*window));
}

// Where the sides collide, both survive if they can. Two edits of one preset leave both forms,
// theirs first. An identical addition appears once. Two different presets named "New", at 64000
// and 96000, both stay, with theirs renamed "New (2)". Only the default has room for one choice,
// and there the window's wins if it made one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreMerge,
    testing::Values(
        MergeCase{"TheirImportOurEditElsewhere",
                  [](MediaCatalogue& c) {
                      Add(Mp3(c), "T1");
                      Add(Mp3(c), "T2", 96000);
                  },
                  [](MediaCatalogue& c) { Rename(*c.FindFormat("FLV"), 0, "Mine"); },
                  Plus(kBuiltIn, {"T1", "T2"}), "Good Quality", "Mine"},
        MergeCase{"OurAddTheirEditElsewhere",
                  [](MediaCatalogue& c) { Rename(*c.FindFormat("FLV"), 0, "Theirs"); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "O1"); }, Plus(kBuiltIn, {"O1"}),
                  "Good Quality", "Theirs"},
        // Ours: rename, delete, move and add; their import joins after the preset it follows
        // in their list.
        MergeCase{"BothInOneList",
                  [](MediaCatalogue& c) { Add(Mp3(c), "T1"); },
                  [](MediaCatalogue& c) {
                      // The window's list goes from Good, High, Higher, Apple to Mine, Apple,
                      // Good, O1, with the default following "Good Quality" to index 2. Their T1
                      // stood right after "For Apple TV", so it lands between that and "Good
                      // Quality".
                      Rename(Mp3(c), 1, "Mine");
                      Remove(Mp3(c), 2);
                      MoveToEnd(Mp3(c), 0);
                      Add(Mp3(c), "O1", 96000);
                  },
                  {"Mine", "For Apple TV", "T1", "Good Quality", "O1"},
                  "Good Quality"},
        MergeCase{"TheirDeleteOurEdit",
                  [](MediaCatalogue& c) { Remove(Mp3(c), 3); },
                  [](MediaCatalogue& c) { Rename(Mp3(c), 1, "Mine"); },
                  {"Good Quality", "Mine", "Higher Quality"},
                  "Good Quality"},
        MergeCase{"TheirEditStaysInPlace",
                  [](MediaCatalogue& c) { Rename(Mp3(c), 1, "Theirs"); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "O1"); },
                  {"Good Quality", "Theirs", "Higher Quality", "For Apple TV", "O1"},
                  "Good Quality"},
        MergeCase{"BothEditOnePresetAndBothFormsStay",
                  [](MediaCatalogue& c) { Rename(Mp3(c), 1, "Theirs"); },
                  [](MediaCatalogue& c) { Rename(Mp3(c), 1, "Mine"); },
                  {"Good Quality", "Theirs", "Mine", "Higher Quality", "For Apple TV"},
                  "Good Quality"},
        MergeCase{"BothAddTheSamePresetOnce", [](MediaCatalogue& c) { Add(Mp3(c), "Same"); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "Same"); }, Plus(kBuiltIn, {"Same"}),
                  "Good Quality"},
        MergeCase{"TheirsUnderATakenNameGetsOneOfItsOwn",
                  [](MediaCatalogue& c) { Add(Mp3(c), "New", 64000); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "New", 96000); },
                  Plus(kBuiltIn, {"New (2)", "New"}), "Good Quality"},
        MergeCase{"TheirDefaultOurAdd", [](MediaCatalogue& c) { Mp3(c).SetDefaultPreset(2); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "O1"); }, Plus(kBuiltIn, {"O1"}),
                  "Higher Quality"},
        MergeCase{"BothChooseADefaultAndOursStands",
                  [](MediaCatalogue& c) { Mp3(c).SetDefaultPreset(2); },
                  [](MediaCatalogue& c) { Mp3(c).SetDefaultPreset(3); }, kBuiltIn, "For Apple TV"},
        MergeCase{"TheyDeleteTheDefault",
                  [](MediaCatalogue& c) { Remove(Mp3(c), 0); },
                  [](MediaCatalogue& c) { Add(Mp3(c), "O1"); },
                  {"High Quality", "Higher Quality", "For Apple TV", "O1"},
                  "High Quality"},
        MergeCase{"WeEmptyTheListTheirImportStays",
                  [](MediaCatalogue& c) { Add(Mp3(c), "T1"); },
                  [](MediaCatalogue& c) { Mp3(c).Presets().clear(); },
                  {"T1"},
                  "T1"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.what); });

// The second write starts from the merged lists: nothing the other program deleted since comes
// back, and nothing is doubled.
TEST_F(TwoWriters, ALaterWriteStartsFromTheMerge)
{
    ASSERT_TRUE(Open()->SavePresets());
    const auto window = Open();
    {
        const auto other = Open();
        Add(Mp3(*other), "T1");
        ASSERT_TRUE(other->SavePresets());
    }
    Add(Mp3(*window), "O1", 96000);
    ASSERT_TRUE(window->SavePresets());
    // Saving also brings the merged lists into the window's memory, so T1 now sits at index 4 and
    // O1 at 5, which the two edits below count on.
    EXPECT_EQ(NamesOf(Mp3(*window)), Plus(kBuiltIn, {"T1", "O1"}));
    {
        const auto other = Open();
        ASSERT_EQ(NamesOf(Mp3(*other)), Plus(kBuiltIn, {"T1", "O1"}));
        // Index 4 is T1, the preset the window knows only from the merge.
        Remove(Mp3(*other), 4);
        ASSERT_TRUE(other->SavePresets());
    }
    Rename(Mp3(*window), 5, "O1b");
    ASSERT_TRUE(window->SavePresets());
    // T1 stays deleted because the window's last merge already held it, so its absence from the
    // store reads as their deletion. Measured against the lists from the start, T1 would look like
    // an addition of the window's and come back.
    EXPECT_EQ(NamesOf(Mp3(*Open())), Plus(kBuiltIn, {"O1b"}));
}

// The window started before any store existed; the command line wrote the first one since.
TEST_F(TwoWriters, AStoreWrittenSinceAFirstStartIsKept)
{
    // With no store to read, the window starts from the built-in presets, and so does the other
    // program.
    const auto window = Open();
    {
        const auto other = Open();
        Add(Mp3(*other), "T1");
        ASSERT_TRUE(other->SavePresets());
    }
    Rename(*window->FindFormat("FLV"), 0, "Mine");
    ASSERT_TRUE(window->SavePresets());
    const auto after = Open();
    // The built-in presets came from both sides and still appear once each, with T1 after them.
    EXPECT_EQ(NamesOf(Mp3(*after)), Plus(kBuiltIn, {"T1"}));
    EXPECT_EQ(after->FindFormat("FLV")->Presets()[0]->settings().name.str(), "Mine");
}

// Whether another open of `lockFile` could take the lock now (asked without waiting).
bool LockIsFree(const std::string& lockFile)
{
    // A write lock needs a descriptor open for writing. Without O_CREAT a missing lock file gives
    // false and is not created by the question itself.
    const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The zeroed length stretches the lock to the end of the file whatever its size, and the F_OFD
    // commands require the zeroed l_pid.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // An open file description lock also conflicts with another open in the same process. A
    // classic F_SETLK lock belongs to the process and would be granted here even while the test
    // itself held the file.
    const bool free = fcntl(fd, F_OFD_SETLK, &whole) == 0;
    EXPECT_TRUE(free || errno == EAGAIN) << std::strerror(errno);
    // Closing the only descriptor also drops the lock if this probe got it, so asking leaves
    // nothing locked.
    close(fd);
    return free;
}

TEST(PresetStoreLock, KeepsOthersOutUntilReleasedWhateverThePathToTheStore)
{
    test::TempDir dir;
    const std::string store = dir.Write("real/Presets.xml", "");
    std::filesystem::create_directories(dir.File("config"));
    const std::string link = dir.File("config/Presets.xml");
    ASSERT_EQ(symlink(store.c_str(), link.c_str()), 0);
    const std::string lockFile = store + ".lock";
    // The link is resolved first, so the lock file's name comes from the real store and both paths
    // lead to one lock.
    EXPECT_EQ(PresetStoreLock::LockFileOf(link), lockFile);

    PresetStoreLock lock;
    std::string why;
    ASSERT_TRUE(lock.Acquire(link, &why)) << why;
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(test::Entries(dir.File("real")),
              (std::set<std::string>{"Presets.xml", "Presets.xml.lock"}));
    EXPECT_EQ(test::Entries(dir.File("config")), std::set<std::string>{"Presets.xml"});
    EXPECT_FALSE(LockIsFree(lockFile));
    // A second holder in the same process is kept out too: the lock is the open file's.
    PresetStoreLock moved = std::move(lock);
    // The move hands the lock over without releasing it: the source no longer holds it, yet the
    // file is still locked.
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(LockIsFree(lockFile));
    moved.Release();
    EXPECT_TRUE(LockIsFree(lockFile));
    // The lock file stays for the next holder.
    EXPECT_TRUE(std::filesystem::exists(lockFile));
}

TEST(PresetStoreLock, GoesWithAHolderThatIsKilled)
{
    test::TempDir dir;
    const std::string store = dir.File("data/Presets.xml");  // neither file nor folder yet
    // The child reports through this pipe once it has tried for the lock; without it the parent
    // could probe before the child got that far.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PresetStoreLock lock;
        const char held = lock.Acquire(store) ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        // Keeps the child alive with the lock held until the signal ends it.
        pause();
        // Leaves without running the destructors and exit handlers copied from the parent, which
        // belong to the parent's test run.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 instead of blocking for good.
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'y');
    EXPECT_FALSE(LockIsFree(store + ".lock"));
    // SIGKILL cannot be caught, so no destructor in the child releases the lock; the kernel drops
    // it when it closes the child's descriptors.
    kill(child, SIGKILL);
    int status = 0;
    // The child must be reaped before the next probe, since the signal is only sent at the line
    // above and the lock may outlive it briefly.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(LockIsFree(store + ".lock"));
    PresetStoreLock lock;
    // The lock file left by the killed child does not stand in the way: the lock counts, not the
    // file's existence.
    EXPECT_TRUE(lock.Acquire(store));
}

TEST(PresetStoreLock, StoreThatIsNoFileGetsNoLockFile)
{
    test::TempDir dir;
    const std::string store = dir.File("Presets.xml");
    ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
    PresetStoreLock lock;
    std::string why;
    EXPECT_FALSE(lock.Acquire(store, &why));
    EXPECT_EQ(why, "is a FIFO");
    // A FIFO put where the lock file goes is never opened and never locked.
    const std::string other = dir.Write("other.xml", "");
    ASSERT_EQ(mkfifo((other + ".lock").c_str(), 0600), 0);
    EXPECT_FALSE(lock.Acquire(other, &why));
    EXPECT_EQ(why, "cannot be locked: its lock file '" + other + ".lock' is not a regular file");
    // The refused FIFO store got no lock file beside it, and the lock FIFO is still the one the
    // test made.
    EXPECT_EQ(test::Entries(dir.Path()),
              (std::set<std::string>{"Presets.xml", "other.xml", "other.xml.lock"}));
}

}  // namespace
}  // namespace pellumar
