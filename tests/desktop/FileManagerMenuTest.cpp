// The file managers' "Convert Video..." entries of one user: what registering writes and
// removing deletes, and that the entries start the program with the selected items exactly,
// whatever the program's folder is called. GLib, which follows the desktop-entry and key-file
// rules that Dolphin and Nemo follow, reads the written files back.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "desktop/FileManagerMenu.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Names a shell, a desktop entry or a key file would mangle.
const std::vector<std::string> kAwkwardNames = {
    "plain",
    "two  blanks",
    "quotes ' and \" and `ticks`",
    "$HOME; back\\slash & |",
    "-starts-with-a-dash",
    "percent %F %% hash #",
    "\xC3\x9C"
    "bers\xC3\xA4tzung \xE9\x9F\xB3\xE6\xA5\xBD",
};

// A stand-in for the program: writes its arguments, each ended by a NUL, to $PELLUMAR_RECORD.
void WriteRecorder(const std::string& path)
{
    test::TempDir scratch;
    const std::string script =
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$PELLUMAR_RECORD.part\"\n"
        "mv \"$PELLUMAR_RECORD.part\" \"$PELLUMAR_RECORD\"\n";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.data(), static_cast<qint64>(script.size()));
    file.close();
    chmod(path.c_str(), 0755);
}

std::vector<std::string> WaitForRecord(const std::string& record)
{
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(QString::fromStdString(record)) && !deadline.hasExpired())
        QThread::msleep(20);
    const std::string bytes = test::ReadAll(record);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile LoadKeyFile(const std::string& path)
{
    KeyFile keys(g_key_file_new(), &g_key_file_free);
    GError* error = nullptr;
    EXPECT_TRUE(g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, &error))
        << path << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return keys;
}

std::string KeyText(GKeyFile* keys, const char* group, const char* key)
{
    gchar* value = g_key_file_get_string(keys, group, key, nullptr);
    std::string text = value ? value : "(none)";
    g_free(value);
    return text;
}

class FileManagerMenuTest : public testing::Test {
protected:
    FileManagerMenuTest() : menu({home.File("config"), home.File("data")}) {}

    // A program folder holding the recording stand-in.
    std::string ProgramFolder(const std::string& name)
    {
        const std::string folder = home.File("programs/" + name);
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        WriteRecorder(folder + "/pellumar");
        return folder;
    }

    // Starts the Dolphin entry's command as a desktop-entry launcher does, with `files`.
    std::vector<std::string> LaunchDolphinEntry(const std::string& entry,
                                                const std::vector<std::string>& files)
    {
        KeyFile keys = LoadKeyFile(entry);
        const std::string exec = KeyText(keys.get(), "Desktop Action convert", "Exec");
        KeyFile app(g_key_file_new(), &g_key_file_free);
        g_key_file_set_string(app.get(), "Desktop Entry", "Type", "Application");
        g_key_file_set_string(app.get(), "Desktop Entry", "Name", "Convert");
        g_key_file_set_string(app.get(), "Desktop Entry", "Exec", exec.c_str());
        GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(app.get());
        EXPECT_NE(info, nullptr) << exec;
        if (info == nullptr)
            return {};
        GList* list = nullptr;
        for (const std::string& file : files)
            list = g_list_append(list, g_file_new_for_path(file.c_str()));
        const std::string record = home.File("record-" + std::to_string(++launches));
        g_setenv("PELLUMAR_RECORD", record.c_str(), TRUE);
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), list, nullptr, &error))
            << exec << ": " << (error ? error->message : "");
        g_clear_error(&error);
        g_list_free_full(list, g_object_unref);
        g_object_unref(info);
        return WaitForRecord(record);
    }

    test::TempDir home;
    FileManagerMenu menu;
    int launches = 0;
};

TEST_F(FileManagerMenuTest, RegisterWritesEveryEntryAndTheProgramsFolder)
{
    const std::string folder = ProgramFolder("bin");
    EXPECT_EQ(menu.InstalledCount(), 0);
    std::string error;
    ASSERT_TRUE(menu.Register(folder, error)) << error;
    EXPECT_EQ(menu.InstalledCount(), 5);
    const std::vector<std::string> expected = {
        home.File("data/Korvane/Sallowfin/ContextMenuHandlers/Korvane Drennick"),
        home.File("data/kio/servicemenus/korvane-drennick-convert.desktop"),
        home.File("data/kio/servicemenus/korvane-drennick-convert-subfolders.desktop"),
        home.File("data/nemo/actions/korvane-drennick-convert.nemo_action"),
        home.File("data/nemo/actions/korvane-drennick-convert-subfolders.nemo_action"),
    };
    EXPECT_EQ(menu.EntryPaths(), expected);
    // Dolphin runs only executable per-user service menus.
    for (int i : {1, 2})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(expected[i])).isExecutable()) << expected[i];

    // The extension's "InstallDir", as Qt reads it.
    const QSettings extension(QString::fromStdString(home.File("config/Korvane/Sallowfin.conf")),
                              QSettings::IniFormat);
    EXPECT_EQ(extension.value("InstallDir").toString().toStdString(), folder);

    // The texts each file manager shows.
    KeyFile nemo = LoadKeyFile(expected[3]);
    EXPECT_EQ(KeyText(nemo.get(), "Nemo Action", "Name"), "Convert Video...");
    EXPECT_EQ(KeyText(nemo.get(), "Nemo Action", "Comment"),
              "Convert the selected items using Korvane Sallowfin");
    KeyFile subfolders = LoadKeyFile(expected[2]);
    EXPECT_EQ(KeyText(subfolders.get(), "Desktop Action convert", "Name"),
              "Convert Video (Include Subfolders)...");
}

TEST_F(FileManagerMenuTest, NothingIsWrittenWithoutTheProgram)
{
    std::string error;
    EXPECT_FALSE(menu.Register(home.File("nowhere"), error));
    EXPECT_NE(error.find(home.File("nowhere/pellumar")), std::string::npos) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("config"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("data"))));
}

TEST_F(FileManagerMenuTest, RemoveDeletesOnlyTheEntries)
{
    // The user's own menu files beside ours.
    const std::vector<std::string> theirs = {
        home.Write("data/kio/servicemenus/my-tool.desktop", "[Desktop Entry]\n"),
        home.Write("data/nemo/actions/my-tool.nemo_action", "[Nemo Action]\n"),
        home.Write("data/nemo/actions/korvane-drennick-convert.nemo_action.bak", "mine\n"),
        home.Write("data/Korvane/Sallowfin/ContextMenuHandlers/Someone Else", "\n"),
    };
    std::string error;
    ASSERT_TRUE(menu.Register(ProgramFolder("bin"), error)) << error;
    ASSERT_TRUE(menu.Remove(error)) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
    for (const std::string& path : theirs)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
    // The extension's settings stay; without the marker its command is off.
    EXPECT_TRUE(
        QFileInfo::exists(QString::fromStdString(home.File("config/Korvane/Sallowfin.conf"))));
    // Removing what is not there is no failure.
    EXPECT_TRUE(menu.Remove(error)) << error;

    // One entry is enough to count; a folder of an entry's name is not deleted.
    home.Write("data/nemo/actions/korvane-drennick-convert.nemo_action", "[Nemo Action]\n");
    EXPECT_EQ(menu.InstalledCount(), 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(
        home.File("data/kio/servicemenus/korvane-drennick-convert.desktop"))));
    EXPECT_FALSE(menu.Remove(error));
    EXPECT_NE(error.find("korvane-drennick-convert.desktop"), std::string::npos) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
}

TEST_F(FileManagerMenuTest, EntriesStartTheProgramWithTheItemsWhateverItsFolderIsCalled)
{
    const std::vector<std::string> files = {home.File("clips/a b.avi"),
                                            home.File("clips/it's \"quoted\" $x.mp4"),
                                            home.File("clips/-dash \xC3\xA9t\xC3\xA9")};
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const std::string folder = ProgramFolder(name);
        const std::string program = folder + "/pellumar";
        std::string error;
        ASSERT_TRUE(menu.Register(folder, error)) << error;
        const std::vector<std::string> paths = menu.EntryPaths();

        // Dolphin: %F gives each item as its own argument; TryExec names the program.
        KeyFile dolphin = LoadKeyFile(paths[1]);
        if (name.find('%') == std::string::npos) {
            EXPECT_EQ(LaunchDolphinEntry(paths[1], files), files);
            std::vector<std::string> withSwitch = {"-s"};
            withSwitch.insert(withSwitch.end(), files.begin(), files.end());
            EXPECT_EQ(LaunchDolphinEntry(paths[2], files), withSwitch);
        } else {
            // GLib looks for the program before it reads "%%" as "%", so it cannot launch this
            // one; the line is checked against the desktop-entry rules instead.
            EXPECT_EQ(KeyText(dolphin.get(), "Desktop Action convert", "Exec"),
                      "\"" + folder.substr(0, folder.size() - name.size()) +
                          "percent %%F %%%% hash #/pellumar\" %F");
        }
        EXPECT_EQ(KeyText(dolphin.get(), "Desktop Entry", "TryExec"), program);

        // Nemo: the line before %F splits into the program (and "-s"); Dependencies names it.
        for (const bool subfolders : {false, true}) {
            KeyFile nemo = LoadKeyFile(paths[subfolders ? 4 : 3]);
            std::string exec = KeyText(nemo.get(), "Nemo Action", "Exec");
            ASSERT_GE(exec.size(), 3u);
            EXPECT_EQ(exec.substr(exec.size() - 3), " %F");
            exec.resize(exec.size() - 3);
            gint argc = 0;
            gchar** argv = nullptr;
            ASSERT_TRUE(g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr)) << exec;
            std::vector<std::string> split(argv, argv + argc);
            g_strfreev(argv);
            std::vector<std::string> expected = {program};
            if (subfolders)
                expected.push_back("-s");
            EXPECT_EQ(split, expected);
            gsize count = 0;
            gchar** dependencies = g_key_file_get_string_list(nemo.get(), "Nemo Action",
                                                              "Dependencies", &count, nullptr);
            ASSERT_EQ(count, 1u);
            EXPECT_EQ(std::string(dependencies[0]), program);
            g_strfreev(dependencies);
        }
    }
}

}  // namespace
}  // namespace pellumar
