#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"

namespace pellumar::test {

// The base of a suite that runs the real conversion engine of the program folder with the
// built-in catalogue (no preset store anywhere), both made once for the suite. A suite with
// more to make calls these from its own SetUpTestSuite and TearDownTestSuite.
// Needs PELLUMAR_PROGRAM_DIR, the program folder the engine is loaded from.
class EngineSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new ConversionEngine;
        std::string error;
        s_engine->Load(PELLUMAR_PROGRAM_DIR, error);
        s_catalogue = new MediaCatalogue("Korvane Drennick");
        s_catalogue->BuildCatalogue({"/nonexistent/Presets.xml", {}});
    }
    static void TearDownTestSuite()
    {
        delete s_catalogue;
        delete s_engine;
        s_catalogue = nullptr;
        s_engine = nullptr;
    }

    static inline ConversionEngine* s_engine = nullptr;
    static inline MediaCatalogue* s_catalogue = nullptr;
};

}  // namespace pellumar::test
