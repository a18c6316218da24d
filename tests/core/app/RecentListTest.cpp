#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "core/app/RecentList.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

TEST(RecentList, MovesToTheTopWithoutDuplicates)
{
    RecentList list(4, RecentList::Compare::Bytes);
    for (const char* s : {"a", "b", "c"})
        list.Add(s);
    EXPECT_EQ(list.Entries(), (Strings{"c", "b", "a"}));
    list.Add("a");
    EXPECT_EQ(list.Entries(), (Strings{"a", "c", "b"}));
    list.Add("d");
    list.Add("e");  // full: the last one falls off
    EXPECT_EQ(list.Entries(), (Strings{"e", "d", "a", "c"}));
    list.Add("");  // ignored: an empty slot would end the list
    EXPECT_EQ(list.Entries(), (Strings{"e", "d", "a", "c"}));
}

TEST(RecentList, TwentyFirstStringDropsTheOldest)
{
    RecentList list(20, RecentList::Compare::Bytes);
    for (int i = 1; i <= 21; ++i)
        list.Add(std::to_string(i));
    const Strings entries = list.Entries();
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.front(), "21");
    EXPECT_EQ(entries.back(), "2");
}

TEST(RecentList, FiltersCompareBytes)
{
    RecentList list(20, RecentList::Compare::Bytes);
    list.Add("*.AVI");
    list.Add("*.avi");
    EXPECT_EQ(list.Entries(), (Strings{"*.avi", "*.AVI"}));
}

TEST(RecentList, FoldersCompareNormalisedAbsolutePaths)
{
    RecentList list(20, RecentList::Compare::Paths);
    for (const char* path : {"/v/a", "/v/b", "/v/c", "/v/d", "/v/e", "/v/Clips"})
        list.Add(path);
    list.Add("/v/x/../Clips/");
    EXPECT_EQ(list.Entries().size(), 6u);
    EXPECT_EQ(list.Slot(0), "/v/Clips");
    list.Add("/v/clips");  // another folder on a case-sensitive system
    EXPECT_EQ(list.Entries().size(), 7u);
    list.Add("relative/dir");
    EXPECT_EQ(list.Slot(0), QDir::current().absoluteFilePath("relative/dir").toStdString());
}

TEST(RecentList, GapInStoredSlotsEndsTheList)
{
    test::TempDir dir;
    const std::string path =
        dir.Write("x.conf", "[Recent]\nFilters\\1=a\nFilters\\2=b\nFilters\\4=d\n");
    QSettings store(QString::fromStdString(path), QSettings::IniFormat);
    RecentList list(20, RecentList::Compare::Bytes);
    list.Read(store, "Recent/Filters");
    EXPECT_EQ(list.Slot(3), "d");
    EXPECT_EQ(list.Entries(), (Strings{"a", "b"}));

    // Writing replaces the whole group and keeps every non-empty slot.
    list.SetSlot(0, "");
    list.Write(store, "Recent/Filters");
    store.sync();
    EXPECT_FALSE(store.contains("Recent/Filters/1"));
    EXPECT_EQ(store.value("Recent/Filters/2").toString(), "b");
    EXPECT_EQ(store.value("Recent/Filters/4").toString(), "d");
}

}  // namespace
}  // namespace pellumar
