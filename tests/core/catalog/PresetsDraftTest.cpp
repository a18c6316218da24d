// The presets manager's working lists, as plain data over the built-in catalogue: nothing
// reaches the catalogue before Commit, the default follows its preset through every edit,
// Reset and an import work on the working list, and Commit gives every opened format its list.
#include "core/catalog/PresetsDraft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalog/FormatGroup.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

class Draft : public testing::Test {
protected:
    // No store anywhere: the built-in presets.
    void SetUp() override
    {
        catalogue.BuildCatalogue({dir.File("user/Presets.xml"), dir.File("program/Presets.xml")});
        ASSERT_NE(catalogue.FindFormat("FLV"), nullptr);
    }

    // "Flash": FLV and SWF.
    FormatGroup& Flash()
    {
        for (const auto& group : catalogue.Groups()) {
            if (group->Name() == "Flash")
                return *group;
        }
        ADD_FAILURE() << "no Flash category";
        return *catalogue.Groups().front();
    }
    OutputFormat& Flv() { return *catalogue.FindFormat("FLV"); }

    std::vector<std::string> Names(const PresetsDraft& draft, const OutputFormat& format) const
    {
        std::vector<std::string> names;
        for (int row = 0; row < draft.Count(format); ++row)
            names.push_back(draft.At(format, row)->settings().name.str());
        return names;
    }
    static std::vector<std::string> Names(const OutputFormat& format)
    {
        std::vector<std::string> names;
        for (const auto& preset : format.Presets())
            names.push_back(preset->settings().name.str());
        return names;
    }
    std::unique_ptr<Preset> Named(const std::string& name)
    {
        auto preset = Flv().Presets().front()->Copy();
        PresetSettings settings = preset->settings();
        settings.name = name;
        preset->InitFromSettings(settings);
        return preset;
    }

    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
};

TEST_F(Draft, EditsStayInTheDraftUntilCommit)
{
    const std::vector<std::string> before = Names(Flv());
    const int defaultBefore = Flv().DefaultPreset();
    {
        PresetsDraft draft(Flash());
        ASSERT_TRUE(draft.Open(Flv()));
        EXPECT_EQ(Names(draft, Flv()), before);
        EXPECT_EQ(draft.DefaultRow(Flv()), defaultBefore);
        EXPECT_EQ(draft.Insert(Flv(), 0, Named("Mine")), 0);
        draft.Remove(Flv(), {1, 2});
        draft.SetFavorite(Flv(), 0, true);
        EXPECT_NE(Names(draft, Flv()), before);
    }  // dropped without Commit
    EXPECT_EQ(Names(Flv()), before);
    EXPECT_EQ(Flv().DefaultPreset(), defaultBefore);

    // A format of another category is not the draft's.
    PresetsDraft draft(Flash());
    EXPECT_FALSE(draft.Open(*catalogue.FindFormat("MP3")));
    EXPECT_EQ(draft.Count(*catalogue.FindFormat("MP3")), 0);
    EXPECT_EQ(draft.Insert(*catalogue.FindFormat("MP3"), 0, Named("x")), -1);
}

TEST_F(Draft, TheDefaultFollowsItsPreset)
{
    PresetsDraft draft(Flash());
    ASSERT_TRUE(draft.Open(Flv()));
    const int count = draft.Count(Flv());
    ASSERT_GE(count, 4);
    draft.SetDefault(Flv(), 2);
    const Preset* chosen = draft.At(Flv(), 2);
    // Moves and inserts before it carry it along.
    draft.Swap(Flv(), 2, 1);
    EXPECT_EQ(draft.DefaultRow(Flv()), 1);
    draft.Insert(Flv(), 0, Named("First"));
    EXPECT_EQ(draft.DefaultRow(Flv()), 2);
    EXPECT_EQ(draft.At(Flv(), 2), chosen);
    // Removing others keeps it; removing it hands the default to the row in its place.
    draft.Remove(Flv(), {0});
    EXPECT_EQ(draft.DefaultRow(Flv()), 1);
    const Preset* next = draft.At(Flv(), 2);
    draft.Remove(Flv(), {1});
    EXPECT_EQ(draft.At(Flv(), draft.DefaultRow(Flv())), next);
    // At the end the new last row takes it; an empty list has none, and its first row is it.
    draft.SetDefault(Flv(), draft.Count(Flv()) - 1);
    draft.Remove(Flv(), {draft.Count(Flv()) - 1});
    EXPECT_EQ(draft.DefaultRow(Flv()), draft.Count(Flv()) - 1);
    std::vector<int> all;
    for (int row = 0; row < draft.Count(Flv()); ++row)
        all.push_back(row);
    draft.Remove(Flv(), all);
    EXPECT_EQ(draft.Count(Flv()), 0);
    EXPECT_EQ(draft.DefaultRow(Flv()), -1);
    EXPECT_EQ(draft.Insert(Flv(), 5, Named("Only")), 0);  // clamped to the list
    EXPECT_EQ(draft.DefaultRow(Flv()), 0);
}

TEST_F(Draft, ReplaceKeepsTheHeartAndResetBringsTheBuiltInPresets)
{
    PresetsDraft draft(Flash());
    ASSERT_TRUE(draft.Open(Flv()));
    draft.SetFavorite(Flv(), 1, true);
    draft.Replace(Flv(), 1, *Named("Edited"));  // its copy carries no heart
    EXPECT_EQ(draft.At(Flv(), 1)->settings().name.str(), "Edited");
    EXPECT_TRUE(draft.At(Flv(), 1)->IsFavorite());

    const std::vector<std::unique_ptr<Preset>> factory = Flv().MakeFactoryPresets();
    draft.Reset(Flv());
    ASSERT_EQ(draft.Count(Flv()), static_cast<int>(factory.size()));
    for (int row = 0; row < draft.Count(Flv()); ++row)
        EXPECT_EQ(draft.At(Flv(), row)->settings().name.str(),
                  factory[static_cast<std::size_t>(row)]->settings().name.str());
    EXPECT_EQ(draft.DefaultRow(Flv()), Flv().FactoryDefaultPreset());
}

TEST_F(Draft, ImportsNamesExportsAndCommit)
{
    PresetsDraft draft(Flash());
    OutputFormat& swf = *catalogue.FindFormat("SWF");
    ImportedPresets imported;
    imported.format = &Flv();
    imported.presets.push_back(Named("Imported"));
    ASSERT_TRUE(draft.Append(imported));  // opens the format
    EXPECT_TRUE(imported.presets.empty());
    EXPECT_EQ(Names(draft, Flv()).back(), "Imported");
    ImportedPresets foreign;
    foreign.format = catalogue.FindFormat("MP3");
    foreign.presets.push_back(Named("Elsewhere"));
    EXPECT_FALSE(draft.Append(foreign));

    // Names: the working list of an opened format, the catalogue's of the others.
    PresetNamesByFormat names;
    draft.AddNames(names);
    EXPECT_EQ(names[&Flv()], Names(draft, Flv()));
    EXPECT_EQ(names[&swf], Names(swf));

    // An export of some rows, with the default's place among them.
    draft.SetDefault(Flv(), 2);
    const ExportList some = draft.Export(Flv(), {0, 2});
    ASSERT_EQ(some.presets.size(), 2u);
    EXPECT_EQ(some.presets[1], draft.At(Flv(), 2));
    EXPECT_EQ(some.defaultPreset, 1);
    EXPECT_EQ(draft.Export(Flv(), {}).presets.size(), static_cast<std::size_t>(draft.Count(Flv())));

    const std::vector<std::string> working = Names(draft, Flv());
    const std::vector<std::string> swfBefore = Names(swf);
    draft.Commit();
    EXPECT_EQ(Names(Flv()), working);
    EXPECT_EQ(Flv().DefaultPreset(), 2);
    EXPECT_EQ(Names(swf), swfBefore);  // never opened: untouched
    EXPECT_FALSE(draft.IsOpen(Flv()));
}

TEST_F(Draft, ResetAllReplacesTheCategoryInTheCatalogueAtOnce)
{
    PresetsDraft draft(Flash());
    ASSERT_TRUE(draft.Open(Flv()));
    draft.Remove(Flv(), {0});
    Flv().Presets().erase(Flv().Presets().begin());  // the catalogue itself changed too
    draft.ResetAll();
    EXPECT_FALSE(draft.IsOpen(Flv()));
    const std::vector<std::unique_ptr<Preset>> factory = Flv().MakeFactoryPresets();
    EXPECT_EQ(Flv().Presets().size(), factory.size());
    EXPECT_EQ(Flv().DefaultPreset(), Flv().FactoryDefaultPreset());
}

}  // namespace
}  // namespace pellumar
