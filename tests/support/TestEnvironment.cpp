// Every test program sees the same environment, whoever starts it (ctest, a debugger, by
// hand): settings, data and cache folders inside the build tree, never the user's own; the
// shared clip cache; widgets on the offscreen platform. Set before main() runs.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("XDG_CONFIG_HOME", PELLUMAR_TEST_HOME "/config", 1);
        setenv("XDG_DATA_HOME", PELLUMAR_TEST_HOME "/data", 1);
        setenv("XDG_CACHE_HOME", PELLUMAR_TEST_HOME "/cache", 1);
        setenv("PELLUMAR_TEST_MEDIA_DIR", PELLUMAR_TEST_MEDIA, 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
};

const TestEnvironment g_environment;

}  // namespace
