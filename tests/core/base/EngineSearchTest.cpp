#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/EngineSearch.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

constexpr const char* kName = "libKestrum1.so";
constexpr const char* kInstalled = "../lib/x86_64-linux-gnu/pellumar";

// An installation tree in a temporary folder: the executables' folder "bin" and the engines'
// folder the installed path leads to, each holding an engine when asked.
struct Tree {
    Tree(bool beside, bool installed)
    {
        std::filesystem::create_directories(Bin());
        if (beside)
            root.Write(std::string("bin/") + kName, "engine");
        if (installed)
            root.Write(std::string("lib/x86_64-linux-gnu/pellumar/") + kName, "engine");
    }
    std::string Bin() const { return root.File("bin"); }
    std::string Beside() const { return Bin() + "/" + kName; }
    std::string Installed() const { return root.File("lib/x86_64-linux-gnu/pellumar/") + kName; }

    test::TempDir root;
};

TEST(EngineSearch, BesideTheProgramThenTheInstalledFolderThenTheBareName)
{
    enum class Found { Beside, Installed, Bare };
    const struct {
        bool beside;
        bool installed;
        Found found;
    } cases[] = {
        {true, true, Found::Beside},
        {true, false, Found::Beside},
        {false, true, Found::Installed},
        {false, false, Found::Bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "beside " << c.beside << ", installed " << c.installed);
        const Tree tree(c.beside, c.installed);
        const std::string expected = c.found == Found::Beside      ? tree.Beside()
                                     : c.found == Found::Installed ? tree.Installed()
                                                                   : std::string(kName);
        EXPECT_EQ(FindEngineLibrary(tree.Bin(), kName, kInstalled), expected);
    }
}

// A program that cannot tell its own folder never looks relative to the current folder, and an
// empty installed folder is no place to look.
TEST(EngineSearch, NoProgramFolderOrNoInstalledFolderLeavesTheBareName)
{
    const Tree tree(false, true);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(tree.Bin());
    EXPECT_EQ(FindEngineLibrary("", kName, kInstalled), kName);
    std::filesystem::current_path(before);

    EXPECT_EQ(FindEngineLibrary(tree.Bin(), kName, ""), kName);
}

// The folder compiled into the program leads from the installation's executables' folder to
// its engines' folder, as the install rules lay them out.
TEST(EngineSearch, TheCompiledInFolderIsTheInstallationsEngineFolder)
{
    test::TempDir root;
    const std::string bin = root.File(PELLUMAR_INSTALL_BINDIR);
    const std::string engine =
        root.Write(std::string(PELLUMAR_INSTALL_LIBDIR) + "/pellumar/" + kName, "engine");
    std::filesystem::create_directories(bin);
    EXPECT_EQ(FindEngineLibrary(bin, kName), engine);
}

}  // namespace
}  // namespace pellumar
