#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <vector>

#include "desktop/ScreenSaver.h"
#include "support/PrivateBus.h"

namespace pellumar {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kStandardPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInhibit = QStringLiteral("Inhibit");
const QString kUnInhibit = QStringLiteral("UnInhibit");

// The private bus with a mock screen saver on request.
class ScreenSaverBus : public test::PrivateBus {
protected:
    // Starts a screen saver object at `path` whose Inhibit answers `outSignature` by running
    // `inhibitCode`, and whose UnInhibit only logs its call.
    void StartScreenSaver(const QString& path = kStandardPath,
                          const QString& outSignature = QStringLiteral("u"),
                          const QString& inhibitCode = QStringLiteral("ret = 42"))
    {
        ASSERT_NO_FATAL_FAILURE(StartMock(kService, path, kService));
        ASSERT_NO_FATAL_FAILURE(
            AddMethod(QString(), kInhibit, QStringLiteral("ss"), outSignature, inhibitCode));
        ASSERT_NO_FATAL_FAILURE(
            AddMethod(QString(), kUnInhibit, QStringLiteral("u"), QString(), QString()));
    }

    // Waits until the mock has logged `count` calls of `method`, then returns all it logged.
    std::vector<QVariantList> WaitForCalls(const QString& method, size_t count)
    {
        test::WaitUntil([&] { return GetMethodCalls(method).size() >= count; });
        return GetMethodCalls(method);
    }

    // The mock was asked Inhibit exactly once, with the program's name and reason.
    void ExpectOneInhibit()
    {
        const std::vector<QVariantList> calls = GetMethodCalls(kInhibit);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (QVariantList{QStringLiteral("Korvane Drennick"),
                                          QStringLiteral("Playing a file")}));
    }

    // The mock got cookie 42 back exactly once.
    void ExpectCookieGivenBack()
    {
        const std::vector<QVariantList> calls = WaitForCalls(kUnInhibit, 1);
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].size(), 1);
        EXPECT_EQ(calls[0][0].metaType(), QMetaType::fromType<uint>());
        EXPECT_EQ(calls[0][0].toUInt(), 42u);
    }
};

// Every HeldChanged the inhibitor emits, in order.
struct HeldLog {
    explicit HeldLog(ScreenSaverInhibitor& inhibitor)
    {
        QObject::connect(&inhibitor, &ScreenSaverInhibitor::HeldChanged,
                         [this](bool held) { changes.push_back(held); });
    }
    std::vector<bool> changes;
};

class ScreenSaverAt : public ScreenSaverBus, public testing::WithParamInterface<const char*> {};

// On the standard object and on the older one alike: one Inhibit, a cookie held until Release
// gives it back to the object that handed it out; repeated calls ask nothing more.
TEST_P(ScreenSaverAt, HoldsTheCookieUntilReleased)
{
    ASSERT_NO_FATAL_FAILURE(StartScreenSaver(QString::fromLatin1(GetParam())));
    ScreenSaverInhibitor inhibitor(Connection());
    HeldLog log(inhibitor);

    inhibitor.Inhibit();
    EXPECT_TRUE(inhibitor.Pending());
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor.Held(); }));
    EXPECT_FALSE(inhibitor.Pending());

    inhibitor.Inhibit();
    EXPECT_TRUE(inhibitor.Held());
    EXPECT_FALSE(inhibitor.Pending());
    ASSERT_NO_FATAL_FAILURE(ExpectOneInhibit());
    EXPECT_TRUE(GetMethodCalls(kUnInhibit).empty()) << "released while held";

    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Held());
    ASSERT_NO_FATAL_FAILURE(ExpectCookieGivenBack());
    inhibitor.Release();
    EXPECT_EQ(GetMethodCalls(kUnInhibit).size(), 1u) << "a second Release gave a cookie back";
    EXPECT_EQ(log.changes, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenSaverAt,
                         testing::Values("/org/freedesktop/ScreenSaver", "/ScreenSaver"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Standard" : "Older");
                         });

// A quick play and stop: the answer comes after Release, and the cookie goes straight back.
TEST_F(ScreenSaverBus, ReleaseBeforeTheAnswerGivesTheCookieBackOnArrival)
{
    ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
    ScreenSaverInhibitor inhibitor(Connection());
    HeldLog log(inhibitor);

    inhibitor.Inhibit();
    inhibitor.Release();
    ASSERT_TRUE(inhibitor.Pending()) << "the answer cannot have arrived without the event loop";

    ASSERT_NO_FATAL_FAILURE(ExpectCookieGivenBack());
    ASSERT_TRUE(test::WaitUntil([&] { return !inhibitor.Pending(); }));
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_TRUE(log.changes.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectOneInhibit());
}

// Play, stop and play again before the answer: the last word counts and the cookie is kept.
TEST_F(ScreenSaverBus, InhibitAgainBeforeTheAnswerKeepsTheCookie)
{
    ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
    ScreenSaverInhibitor inhibitor(Connection());
    HeldLog log(inhibitor);

    inhibitor.Inhibit();
    inhibitor.Release();
    inhibitor.Inhibit();
    ASSERT_TRUE(test::WaitUntil([&] { return inhibitor.Held(); }));
    EXPECT_TRUE(GetMethodCalls(kUnInhibit).empty());
    ASSERT_NO_FATAL_FAILURE(ExpectOneInhibit());

    inhibitor.Release();
    ASSERT_NO_FATAL_FAILURE(ExpectCookieGivenBack());
    EXPECT_EQ(log.changes, (std::vector<bool>{true, false}));
}

class DestroyedWhile : public ScreenSaverBus, public testing::WithParamInterface<bool> {};

// The inhibitor going away never leaves the screen saver off: a held cookie goes back at once,
// one still on its way goes back when it arrives.
TEST_P(DestroyedWhile, GivesTheCookieBack)
{
    const bool held = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
    auto inhibitor = std::make_unique<ScreenSaverInhibitor>(Connection());

    inhibitor->Inhibit();
    if (held) {
        ASSERT_TRUE(test::WaitUntil([&] { return inhibitor->Held(); }));
    } else {
        ASSERT_TRUE(inhibitor->Pending());
    }
    inhibitor.reset();

    ASSERT_NO_FATAL_FAILURE(ExpectCookieGivenBack());
}

INSTANTIATE_TEST_SUITE_P(State, DestroyedWhile, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Held" : "Pending");
                         });

// Ways the screen saver cannot be switched off; the player plays on with nothing held.
struct NothingHeldCase {
    const char* name;
    // Where the mock object lives; null: no screen saver on the bus at all.
    const char* path;
    const char* outSignature;
    const char* inhibitCode;
    // How many Inhibit calls the mock object logs.
    size_t inhibits;
};

class NothingHeld : public ScreenSaverBus, public testing::WithParamInterface<NothingHeldCase> {};

TEST_P(NothingHeld, LeavesNothingToRelease)
{
    const NothingHeldCase& c = GetParam();
    if (c.path) {
        ASSERT_NO_FATAL_FAILURE(StartScreenSaver(QString::fromLatin1(c.path),
                                                 QString::fromLatin1(c.outSignature),
                                                 QString::fromLatin1(c.inhibitCode)));
    }
    ScreenSaverInhibitor inhibitor(Connection());
    HeldLog log(inhibitor);

    inhibitor.Inhibit();
    ASSERT_TRUE(test::WaitUntil([&] { return !inhibitor.Pending(); }));
    EXPECT_FALSE(inhibitor.Held());
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Pending());
    EXPECT_TRUE(log.changes.empty());
    if (c.path) {
        EXPECT_EQ(GetMethodCalls(kInhibit).size(), c.inhibits);
        EXPECT_TRUE(GetMethodCalls(kUnInhibit).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NothingHeld,
    testing::Values(
        NothingHeldCase{"NoService", nullptr, nullptr, nullptr, 0},
        NothingHeldCase{"NoScreenSaverObject", "/org/freedesktop/Other", "u", "ret = 42", 0},
        NothingHeldCase{"Refused", "/org/freedesktop/ScreenSaver", "u",
                        "raise dbus.exceptions.DBusException('not now', "
                        "name='org.freedesktop.DBus.Error.AccessDenied')",
                        1},
        NothingHeldCase{"NotACookie", "/org/freedesktop/ScreenSaver", "s", "ret = 'yes'", 1}),
    [](const testing::TestParamInfo<NothingHeldCase>& info) {
        return std::string(info.param.name);
    });

TEST(ScreenSaverInhibitor, NoBusAtAll)
{
    const QString name = QStringLiteral("pellumar-no-bus");
    {
        const QDBusConnection connection = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/pellumar-bus"), name);
        ASSERT_FALSE(connection.isConnected());

        ScreenSaverInhibitor inhibitor(connection);
        inhibitor.Inhibit();
        EXPECT_FALSE(inhibitor.Pending());
        EXPECT_FALSE(inhibitor.Held());
        inhibitor.Release();
        EXPECT_FALSE(inhibitor.Held());
    }
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace pellumar
