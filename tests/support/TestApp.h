#pragma once

#include <memory>
#include <string>

#include "core/app/ConverterApp.h"
#include "support/TempDir.h"

namespace pellumar::test {

// The program's services for one test, with settings and presets of its own: the settings
// store and $XDG_DATA_HOME point into a temporary folder, so tests running at the same time
// never see each other's Drennick.conf or Presets.xml. The engines come from the build's program
// folder; the playback engine is loaded as the window loads it. Make it
// after the QApplication, one per test.
class TestApp {
public:
    // Starts the services with `arguments` as the command line; the test fails when they
    // cannot start.
    explicit TestApp(std::vector<std::string> arguments = {});
    ~TestApp();

    ConverterApp& App() { return *m_app; }
    // The folder that holds the test's config and data folders.
    const TempDir& Home() const { return m_home; }

private:
    TempDir m_home;
    std::unique_ptr<ConverterApp> m_app;
};

}  // namespace pellumar::test
