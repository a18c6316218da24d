/*
 * Runs the delete, rename, copy, move and create-folder operations on real files in temporary
 * folders. ScriptedPrompts stands in for the user: it gives one fixed answer and records the
 * questions and errors, so a test can tell a declined operation from a refused or failed one.
 * After a refusal or failure the tests look at the disk as well: the files must hold their old
 * content, and Entries must show no left-over temporary file. TrashHome moves the user's trash
 * into the test's folder, OnAFullDisk makes writes fail midway, and OtherFileSystem gives moves
 * that cannot be done by a rename.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "core/shell/FileOperations.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Answers every question with `answer` and records what was asked and shown.
class ScriptedPrompts : public FileOperationPrompts {
public:
    // The answer holds for the object's whole life, so tests that need both answers make two
    // objects.
    explicit ScriptedPrompts(bool answer = true) : m_answer(answer) {}

    bool ConfirmDelete(const std::string& path, bool toTrash) override
    {
        // The question is recorded before it is answered, so a declined one still shows that it
        // was asked.
        deletes.push_back(path + (toTrash ? " (trash)" : " (for good)"));
        return m_answer;
    }
    bool ConfirmReplace(const std::string& existing) override
    {
        replaces.push_back(existing);
        return m_answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }

    std::vector<std::string> deletes;
    std::vector<std::string> replaces;
    std::vector<std::string> errors;

private:
    bool m_answer;
};

// Points an environment variable elsewhere for one test.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
    // literals. The old value is copied before setenv, which may make the text returned by getenv
    // invalid.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        // Tells a variable that was set but empty from one that was not set, so that the
        // destructor can remove the latter again.
        m_had = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Uses lstat, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path)
{
    // The word struct is needed: the function stat hides the type of the same name.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Follows links, unlike Exists. If stat fails, the test is marked as failed but goes on with a
// zeroed result.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Every entry of `folder`, hidden ones included, so left-over temporary files show.
QStringList Entries(const std::string& folder)
{
    // A folder that does not exist gives an empty list too, so an empty result alone does not
    // prove that the folder is there.
    return QDir(QFile::decodeName(folder.c_str()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Asks for exactly one error, so a failure that is reported twice does not pass either.
bool Mentions(const std::vector<std::string>& errors, const std::string& text)
{
    return errors.size() == 1 && errors.front().find(text) != std::string::npos;
}

// The user's trash of the freedesktop layout, in a home of the test's own: the trash in
// $XDG_DATA_HOME is used for files on the home's file system.
struct TrashHome {
    // The order of the members matters. The folder comes first because the others are built from
    // its path, and it goes last, after both variables have their old values back.
    test::TempDir dir;
    // A member only so that the folder is made while the object is being built, before HOME points
    // to it. The data folder is not made here.
    bool made = QDir().mkpath(QString::fromStdString(dir.File("home")));
    ScopedEnv home{"HOME", dir.File("home")};
    ScopedEnv data{"XDG_DATA_HOME", dir.File("data")};
    std::string Trash(const std::string& relative) const
    {
        return dir.File("data/Trash/" + relative);
    }
};

TEST(DeleteFile, ToTheTrashKeepsTheFileAndWhereItCameFrom)
{
    TrashHome home;
    const std::string path = home.dir.Write("media/clip.mp4", "converted");
    ScriptedPrompts prompts;

    ASSERT_TRUE(DeleteFile(path, true, prompts)) << testing::PrintToString(prompts.errors);

    EXPECT_EQ(prompts.deletes, std::vector<std::string>{path + " (trash)"});
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(test::ReadAll(home.Trash("files/clip.mp4")), "converted");
    const std::string info = test::ReadAll(home.Trash("info/clip.mp4.trashinfo"));
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    // The trash information holds the path percent-encoded with its slashes left alone. The line
    // end in the search below makes sure the whole value matches, not just its beginning.
    const std::string encoded =
        QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
    EXPECT_NE(info.find("Path=" + encoded + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
}

TEST(DeleteFile, ForGoodLeavesNothing)
{
    TrashHome home;
    const std::string path = home.dir.Write("media/clip.mp4", "converted");
    ScriptedPrompts prompts;

    ASSERT_TRUE(DeleteFile(path, false, prompts));

    EXPECT_EQ(prompts.deletes, std::vector<std::string>{path + " (for good)"});
    EXPECT_FALSE(Exists(path));
    // Not even an empty trash folder may have been made.
    EXPECT_FALSE(Exists(home.Trash("")));
}

TEST(DeleteFile, DecliningOrAFolderDeletesNothing)
{
    TrashHome home;
    const std::string path = home.dir.Write("media/clip.mp4", "converted");
    for (const bool toTrash : {true, false}) {
        // Declining is no error: one question, no message, and the file stays, whichever kind of
        // delete was asked for.
        ScriptedPrompts no(false);
        EXPECT_FALSE(DeleteFile(path, toTrash, no));
        EXPECT_EQ(no.deletes.size(), 1u);
        EXPECT_TRUE(no.errors.empty());
        EXPECT_EQ(test::ReadAll(path), "converted");
    }
    EXPECT_FALSE(Exists(home.Trash("")));

    // A folder or a missing file is refused before anything is asked.
    for (const std::string& refused : {home.dir.File("media"), home.dir.File("gone.mp4")}) {
        // These prompts would agree, so the refusal can only come from the operation itself.
        ScriptedPrompts yes;
        EXPECT_FALSE(DeleteFile(refused, false, yes));
        EXPECT_TRUE(yes.deletes.empty());
        EXPECT_TRUE(Mentions(yes.errors, refused)) << testing::PrintToString(yes.errors);
    }
    EXPECT_TRUE(Exists(path));
}

TEST(DeleteFile, WithoutATrashKeepsTheFile)
{
    TrashHome home;
    // With a plain file in this place, no Trash folder can be made below it. The delete must then
    // fail and must not fall back to deleting for good.
    home.dir.Write("data", "a file where the data folder should be");
    const std::string path = home.dir.Write("media/clip.mp4", "converted");
    ScriptedPrompts prompts;

    EXPECT_FALSE(DeleteFile(path, true, prompts));

    EXPECT_TRUE(Mentions(prompts.errors, path)) << testing::PrintToString(prompts.errors);
    EXPECT_EQ(test::ReadAll(path), "converted");
    // This path is relative on purpose: the file must not land in a "files" folder of the working
    // directory when there is no trash folder.
    EXPECT_FALSE(Exists("files/clip.mp4"));
}

TEST(RenameFile, RenamesInItsFolder)
{
    test::TempDir dir;
    const std::string path = dir.Write("clip.mp4", "converted");
    ScriptedPrompts prompts;

    ASSERT_TRUE(RenameFile(path, dir.File("renamed clip.mp4"), prompts));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(test::ReadAll(dir.File("renamed clip.mp4")), "converted");
    // The folder may be written differently as long as it is the same.
    ASSERT_TRUE(RenameFile(dir.File("renamed clip.mp4"), dir.Path() + "//./again.mp4", prompts));
    EXPECT_EQ(test::ReadAll(dir.File("again.mp4")), "converted");
    EXPECT_TRUE(prompts.errors.empty()) << testing::PrintToString(prompts.errors);
}

// One new path that RenameFile must refuse, with a piece of text that its single error must
// contain.
struct RenameRefusal {
    std::string newPath;  // below the test folder; a leading '!' for an absolute path as is
    std::string mentioned;
};

class RenameRefused : public testing::TestWithParam<RenameRefusal> {};

TEST_P(RenameRefused, LeavesEveryFileAsItWas)
{
    test::TempDir dir;
    const std::string path = dir.Write("folder/clip.mp4", "converted");
    dir.Write("folder/other.mp4", "other");
    dir.Write("folder/sub/keep", "");
    // Taken before the call, so that a file added or lost in the folder shows in the comparison at
    // the end.
    const QStringList before = Entries(dir.File("folder"));
    // The path in a case must not be empty, since its first character is read. "!new.mp4" becomes
    // the relative "new.mp4", while "folder/sub" becomes a path below the test folder.
    const std::string newPath = GetParam().newPath.front() == '!' ? GetParam().newPath.substr(1)
                                                                  : dir.File(GetParam().newPath);
    ScriptedPrompts prompts;

    EXPECT_FALSE(RenameFile(path, newPath, prompts));

    EXPECT_TRUE(Mentions(prompts.errors, GetParam().mentioned))
        << testing::PrintToString(prompts.errors);
    // A name already in use is refused outright; renaming does not offer to replace it.
    EXPECT_TRUE(prompts.replaces.empty());
    EXPECT_EQ(test::ReadAll(path), "converted");
    EXPECT_EQ(test::ReadAll(dir.File("folder/other.mp4")), "other");
    EXPECT_EQ(Entries(dir.File("folder")), before);
    EXPECT_EQ(Entries(dir.File("folder/sub")), QStringList{"keep"});
}

// The new path is judged against the file's own folder. "folder/sub/new.mp4" starts with that
// folder and leaves "sub/new.mp4", whose slash is the fault, while "new.mp4" lies one level up and
// so in another folder. "folder/" leaves an empty name.
INSTANTIATE_TEST_SUITE_P(Names, RenameRefused,
                         testing::Values(RenameRefusal{"folder/other.mp4",
                                                       "other.mp4\" already exists"},
                                         RenameRefusal{"folder/sub/new.mp4", "\"/\""},
                                         RenameRefusal{"folder/sub", "already exists"},
                                         RenameRefusal{"new.mp4", "another folder"},
                                         RenameRefusal{"!/new.mp4", "another folder"},
                                         RenameRefusal{"!new.mp4", "another folder"},
                                         RenameRefusal{"folder/", "\"\" is not a file name"},
                                         RenameRefusal{"folder/.", "\".\" is not a file name"},
                                         RenameRefusal{"folder/..", "\"..\" is not a file name"}));

TEST(CopyToFolder, CreatesTheMissingLevelsAndKeepsPermissionsAndTime)
{
    test::TempDir dir;
    // 3145728 bytes and 3 more, so the size is no multiple of a round block size and a copy that
    // loses its last short piece is noticed.
    const std::string path = dir.Write("clip.mp4", std::string(3 << 20, 'x') + "end");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The access time comes first, then the modification time. Only the whole seconds of the
    // latter are compared below.
    const timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string folder = dir.File("out/a/b");
    ScriptedPrompts prompts;

    ASSERT_TRUE(CopyToFolder(path, folder, prompts)) << testing::PrintToString(prompts.errors);

    const std::string copy = folder + "/clip.mp4";
    EXPECT_EQ(test::ReadAll(copy), test::ReadAll(path));
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(StatOf(copy).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(copy).st_mtim.tv_sec, 1200000000);
    // Entries lists hidden files too, so a temporary file left by the copy would show here.
    EXPECT_EQ(Entries(folder), QStringList{"clip.mp4"});
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(prompts.replaces.empty());
}

TEST(CopyToFolder, AsksBeforeReplacing)
{
    test::TempDir dir;
    const std::string path = dir.Write("clip.mp4", "new");
    const std::string existing = dir.Write("out/clip.mp4", "old");

    // Declined first: the question names the file in the way, nothing is reported as an error, and
    // both files keep their content.
    ScriptedPrompts no(false);
    EXPECT_FALSE(CopyToFolder(path, dir.File("out"), no));
    EXPECT_EQ(no.replaces, std::vector<std::string>{existing});
    EXPECT_TRUE(no.errors.empty());
    EXPECT_EQ(test::ReadAll(existing), "old");
    EXPECT_EQ(Entries(dir.File("out")), QStringList{"clip.mp4"});

    ScriptedPrompts yes(true);
    EXPECT_TRUE(CopyToFolder(path, dir.File("out"), yes));
    EXPECT_EQ(yes.replaces, std::vector<std::string>{existing});
    EXPECT_EQ(test::ReadAll(existing), "new");
    EXPECT_EQ(test::ReadAll(path), "new");
    EXPECT_EQ(Entries(dir.File("out")), QStringList{"clip.mp4"});
}

// Runs `operation` with every write past 1 KiB failing, as on a full disk.
template <typename Operation>
bool OnAFullDisk(Operation operation)
{
    // A write past the limit raises this signal, which ends the process by default. While it is
    // ignored, the write fails with an error instead, which the operation can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    rlimit small = saved;
    small.rlim_cur = 1024;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        ADD_FAILURE() << "cannot limit the file size";
    const bool done = operation();
    // The limit holds for the whole process, so it is lifted before the caller goes on to write
    // files of its own.
    setrlimit(RLIMIT_FSIZE, &saved);
    return done;
}

TEST(CopyToFolder, FullDiskLeavesNoPartFileAndTheOldTargetWhole)
{
    test::TempDir dir;
    // 65536 bytes against a limit of 1024, so the copy cannot finish.
    const std::string path = dir.Write("clip.mp4", std::string(64 * 1024, 'x'));
    for (const bool existing : {false, true}) {
        const std::string folder = dir.File(existing ? "replace" : "fresh");
        if (existing)
            dir.Write("replace/clip.mp4", "old");
        // The default answer is yes, so with a file in the way the copy does start and fails while
        // it is under way, not at the question.
        ScriptedPrompts prompts;

        EXPECT_FALSE(OnAFullDisk([&] { return CopyToFolder(path, folder, prompts); }));

        EXPECT_TRUE(Mentions(prompts.errors, path)) << testing::PrintToString(prompts.errors);
        EXPECT_EQ(Entries(folder), existing ? QStringList{"clip.mp4"} : QStringList{});
        if (existing) {
            // The old content must still be complete, although replacing it had been agreed to.
            EXPECT_EQ(test::ReadAll(folder + "/clip.mp4"), "old");
        }
    }
}

TEST(CopyAndMove, OntoItselfAreRefused)
{
    test::TempDir dir;
    const std::string path = dir.Write("folder/clip.mp4", "converted");
    // A hard link is the same file under another name: a rename onto it would do nothing.
    ASSERT_EQ(mkdir(dir.File("hard").c_str(), 0777), 0);
    ASSERT_EQ(link(path.c_str(), dir.File("hard/clip.mp4").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("soft").c_str(), 0777), 0);
    // Through this link the target is the source itself, so writing to it would overwrite the file
    // being read.
    ASSERT_EQ(symlink(path.c_str(), dir.File("soft/clip.mp4").c_str()), 0);
    for (const std::string& folder :
         {dir.File("folder"), dir.File("folder/"), dir.File("hard"), dir.File("soft")}) {
        // Both functions have the same signature, so one loop runs each of them over all four
        // folders.
        for (const auto& operation : {CopyToFolder, MoveToFolder}) {
            ScriptedPrompts prompts;
            EXPECT_FALSE(operation(path, folder, prompts)) << folder;
            EXPECT_TRUE(Mentions(prompts.errors, "already in")) << folder;
            // The refusal comes before the question: agreeing to replace a file with itself would
            // make no sense.
            EXPECT_TRUE(prompts.replaces.empty());
            EXPECT_EQ(test::ReadAll(path), "converted");
        }
    }
    for (const char* folder : {"folder", "hard", "soft"})
        EXPECT_EQ(Entries(dir.File(folder)), QStringList{"clip.mp4"});
}

TEST(MoveToFolder, OnTheSameFileSystemRenames)
{
    test::TempDir dir;
    const std::string path = dir.Write("clip.mp4", "converted");
    // A rename keeps the inode number and a copy would get a new one, so this tells the two apart.
    // It has to be read now, while the old path still exists.
    const ino_t inode = StatOf(path).st_ino;
    ScriptedPrompts prompts;

    ASSERT_TRUE(MoveToFolder(path, dir.File("out/sub"), prompts));

    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(test::ReadAll(dir.File("out/sub/clip.mp4")), "converted");
    EXPECT_EQ(StatOf(dir.File("out/sub/clip.mp4")).st_ino, inode);
}

TEST(MoveToFolder, AsksBeforeReplacing)
{
    test::TempDir dir;
    const std::string path = dir.Write("clip.mp4", "new");
    const std::string existing = dir.Write("out/clip.mp4", "old");

    // Declined, the move leaves both files alone. Agreed, it replaces the target and the source is
    // gone.
    ScriptedPrompts no(false);
    EXPECT_FALSE(MoveToFolder(path, dir.File("out"), no));
    EXPECT_EQ(no.replaces, std::vector<std::string>{existing});
    EXPECT_EQ(test::ReadAll(existing), "old");
    EXPECT_EQ(test::ReadAll(path), "new");

    ScriptedPrompts yes(true);
    EXPECT_TRUE(MoveToFolder(path, dir.File("out"), yes));
    EXPECT_EQ(test::ReadAll(existing), "new");
    EXPECT_FALSE(Exists(path));
}

// A folder on another file system than the temporary folder, when there is one.
class OtherFileSystem : public testing::Test {
protected:
    void SetUp() override
    {
        struct stat shm {};
        // The tests need two different devices, because a move within one could be a plain rename.
        // GTEST_SKIP returns from SetUp and the test body does not run, so the bodies can count on
        // m_other being set.
        if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) ||
            shm.st_dev == StatOf(m_dir.Path()).st_dev)
            GTEST_SKIP() << "no second file system beside " << m_dir.Path();
        // The six X are replaced to make a unique name. The folder and its content are removed
        // along with the object.
        m_other = std::make_unique<QTemporaryDir>("/dev/shm/pellumar-XXXXXX");
        if (!m_other->isValid())
            GTEST_SKIP() << "/dev/shm is not writable";
    }
    std::string Other(const std::string& relative) const
    {
        return m_other->path().toStdString() + "/" + relative;
    }

    test::TempDir m_dir;
    // A pointer because the folder is made only after SetUp has found a second file system.
    std::unique_ptr<QTemporaryDir> m_other;
};

TEST_F(OtherFileSystem, MoveCopiesThenRemovesTheSource)
{
    // A rename cannot cross file systems, so the content has to be copied and the source removed
    // afterwards.
    const std::string path = m_dir.Write("clip one.mp4", std::string(2 << 20, 'y'));
    // An uncommon mode, which a newly made file would hardly get by chance.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    const std::string content = test::ReadAll(path);
    const std::string existing = Other("out/clip one.mp4");
    ScriptedPrompts prompts;

    ASSERT_TRUE(MoveToFolder(path, Other("out"), prompts)) << prompts.errors.front();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(test::ReadAll(existing), content);
    EXPECT_EQ(StatOf(existing).st_mode & 07777, 0604u);
    EXPECT_EQ(Entries(Other("out")), QStringList{"clip one.mp4"});

    // Back again over a file there, once declined and once agreed.
    m_dir.Write("clip one.mp4", "old");
    // Now the file on the other file system is the source and `path` is the target that is in the
    // way.
    ScriptedPrompts no(false);
    EXPECT_FALSE(MoveToFolder(existing, m_dir.Path(), no));
    EXPECT_EQ(test::ReadAll(path), "old");
    EXPECT_TRUE(Exists(existing));
    ScriptedPrompts yes(true);
    EXPECT_TRUE(MoveToFolder(existing, m_dir.Path(), yes));
    EXPECT_EQ(test::ReadAll(path), content);
    EXPECT_FALSE(Exists(existing));
    // The file has come back under its old name, and no temporary copy is left beside it.
    EXPECT_EQ(Entries(m_dir.Path()), QStringList{"clip one.mp4"});
}

TEST_F(OtherFileSystem, AFailedCopyKeepsTheSourceAndTheTarget)
{
    const std::string content(64 * 1024, 'x');
    const std::string path = m_dir.Write("clip.mp4", content);
    ASSERT_TRUE(CreateFolderPath(Other("out")));
    {
        // The inner block closes the file at its end, so "old" is on disk before the move starts
        // and not still in a buffer.
        QFile old(QString::fromStdString(Other("out/clip.mp4")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ScriptedPrompts yes(true);

    // Replacing is agreed to, so the copy runs into the limit. The source may go only after a
    // complete copy, so here both files must survive.
    EXPECT_FALSE(OnAFullDisk([&] { return MoveToFolder(path, Other("out"), yes); }));

    EXPECT_TRUE(Mentions(yes.errors, path)) << testing::PrintToString(yes.errors);
    EXPECT_EQ(test::ReadAll(path), content);
    EXPECT_EQ(test::ReadAll(Other("out/clip.mp4")), "old");
    EXPECT_EQ(Entries(Other("out")), QStringList{"clip.mp4"});
}

TEST(CreateFolderPath, MakesOnlyWhatIsMissing)
{
    test::TempDir dir;
    dir.Write("existing/keep", "");
    dir.Write("file", "in the way");

    // A folder that already exists counts as success, with or without a slash at the end, and its
    // content is not touched.
    EXPECT_TRUE(CreateFolderPath(dir.File("existing")));
    EXPECT_TRUE(CreateFolderPath(dir.File("existing/")));
    EXPECT_EQ(Entries(dir.File("existing")), QStringList{"keep"});

    EXPECT_TRUE(CreateFolderPath(dir.File("new/a/b")));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.File("new/a/b"))).isDir());

    // In order: a file where the folder should be, a path below a file, an empty path, and a name
    // longer than a path may be. The message is cut to 80 characters because of the last one.
    for (const std::string& refused : {dir.File("file"), dir.File("file/below"), std::string(),
                                       dir.File(std::string(PATH_MAX, 'n'))})
        EXPECT_FALSE(CreateFolderPath(refused)) << refused.substr(0, 80);
    EXPECT_EQ(test::ReadAll(dir.File("file")), "in the way");
    // The refused calls have made nothing: only "new" was added.
    EXPECT_EQ(Entries(dir.Path()), (QStringList{"existing", "file", "new"}));
}

TEST(FileOperations, OddNamesWorkThroughout)
{
    TrashHome home;
    // On a command line, a leading dash would be taken for an option, and blanks or quotes would
    // split or end an argument. The operations must take such names as they are.
    for (const std::string name :
         {"two  blanks.mp4", "quote's \"x\".mp4", "ñandú 音楽.mp4", "-leading dash.mp4", "-"}) {
        SCOPED_TRACE(name);
        // The file's content is its own name, so each later check also proves that the right file
        // arrived.
        const std::string path = home.dir.Write("media/" + name, name);
        const std::string folder = home.dir.File("-out \"ü\" '" + name + "'");
        ScriptedPrompts prompts;

        ASSERT_TRUE(CopyToFolder(path, folder, prompts));
        EXPECT_EQ(test::ReadAll(folder + "/" + name), name);
        // The copy needs a name of its own here, because the next step moves it into the folder
        // where the original still lies.
        ASSERT_TRUE(RenameFile(folder + "/" + name, folder + "/-" + name + " ü", prompts));
        ASSERT_TRUE(MoveToFolder(folder + "/-" + name + " ü", home.dir.File("media"), prompts));
        EXPECT_EQ(test::ReadAll(home.dir.File("media/-" + name + " ü")), name);
        ASSERT_TRUE(DeleteFile(path, true, prompts));
        // The names all differ, so each file keeps its own name in the shared trash.
        EXPECT_EQ(test::ReadAll(home.Trash("files/" + name)), name);
        ASSERT_TRUE(DeleteFile(home.dir.File("media/-" + name + " ü"), false, prompts));
        EXPECT_TRUE(prompts.errors.empty()) << testing::PrintToString(prompts.errors);
        EXPECT_EQ(Entries(folder), QStringList{});
    }
    // In each pass the original went to the trash and the moved copy was deleted for good, so
    // nothing may remain.
    EXPECT_EQ(Entries(home.dir.File("media")), QStringList{});
}

// A path cut to fit could name some other file, so the operation has to stop with an error
// instead.
TEST(FileOperations, OverlongPathsAreRefusedNotCut)
{
    test::TempDir dir;
    const std::string path = dir.Write("clip.mp4", "converted");
    // The last part alone has PATH_MAX characters, so the path is too long wherever the temporary
    // folder lies.
    const std::string overlong = dir.Path() + "/" + std::string(PATH_MAX, 'n');
    ScriptedPrompts prompts;

    EXPECT_FALSE(DeleteFile(overlong, false, prompts));
    EXPECT_FALSE(RenameFile(path, overlong, prompts));
    EXPECT_FALSE(CopyToFolder(path, overlong, prompts));
    EXPECT_FALSE(MoveToFolder(overlong, dir.Path(), prompts));
    // One error for each of the four calls, whether the long path was the source or the target.
    ASSERT_EQ(prompts.errors.size(), 4u);
    for (const std::string& error : prompts.errors)
        EXPECT_NE(error.find("too long"), std::string::npos) << error.substr(0, 80);
    // The length is checked before the user is asked to confirm the delete.
    EXPECT_TRUE(prompts.deletes.empty());
    EXPECT_EQ(Entries(dir.Path()), QStringList{"clip.mp4"});
}

}  // namespace
}  // namespace pellumar
