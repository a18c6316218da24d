#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QString>
#include <vector>

#include "desktop/PowerManager.h"
#include "support/PrivateBus.h"

namespace pellumar {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");

// The private bus with python3-dbusmock's logind template on request.
class LogindBus : public test::PrivateBus {
protected:
    // Starts the logind template with its `parameters` (a JSON object) on the private bus and
    // waits until it owns logind's name.
    void StartLogind(const QString& parameters)
    {
        StartTemplate(QStringLiteral("logind"), parameters, kLogind, kLogindPath);
    }

    // Makes the mock's `method` of logind's manager interface fail with a D-Bus error.
    void MakeFail(const QString& method, const QString& inSignature, const QString& outSignature,
                  const QString& message)
    {
        AddMethod(QStringLiteral("org.freedesktop.login1.Manager"), method, inSignature,
                  outSignature,
                  QStringLiteral("raise dbus.exceptions.DBusException('%1', "
                                 "name='org.freedesktop.DBus.Error.AccessDenied')")
                      .arg(message));
    }

    // The arguments of each PowerOff call the mock has logged, in order.
    std::vector<QVariantList> PowerOffCalls() { return GetMethodCalls(QStringLiteral("PowerOff")); }
};

struct CanPowerOffCase {
    const char* answer;
    bool accepted;
};

class PowerOffAnswer : public LogindBus, public testing::WithParamInterface<CanPowerOffCase> {};

// logind's CanPowerOff answer decides whether PowerOff is asked at all; once asked, it goes
// exactly once and never interactively.
TEST_P(PowerOffAnswer, AsksOnlyWhenAllowed)
{
    const CanPowerOffCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{\"CanPowerOff\": \"%1\"}").arg(c.answer)));

    const PowerOffResult result = PowerManager(Connection()).PowerOff();

    EXPECT_EQ(result.accepted, c.accepted);
    EXPECT_EQ(result.error.empty(), c.accepted) << result.error;
    const std::vector<QVariantList> calls = PowerOffCalls();
    if (c.accepted) {
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].size(), 1);
        EXPECT_EQ(calls[0][0].metaType(), QMetaType::fromType<bool>());
        EXPECT_FALSE(calls[0][0].toBool()) << "PowerOff must not be interactive";
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_NE(result.error.find(std::string("logind: ") + c.answer), std::string::npos)
            << result.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Logind, PowerOffAnswer,
                         testing::Values(CanPowerOffCase{"yes", true},
                                         CanPowerOffCase{"challenge", true},
                                         CanPowerOffCase{"no", false},
                                         CanPowerOffCase{"na", false}),
                         [](const testing::TestParamInfo<CanPowerOffCase>& info) {
                             return std::string(info.param.answer);
                         });

// A refusal of PowerOff itself reaches the caller in logind's words.
TEST_F(LogindBus, RefusedPowerOffReportsTheBusError)
{
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{}")));
    ASSERT_NO_FATAL_FAILURE(MakeFail(QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
                                     QStringLiteral("Shutdown is inhibited by Backup")));

    const PowerOffResult result = PowerManager(Connection()).PowerOff();

    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.error.find("Shutdown is inhibited by Backup"), std::string::npos)
        << result.error;
    EXPECT_EQ(PowerOffCalls().size(), 1u);
}

// CanPowerOff is only advice: when the query itself fails, PowerOff still decides.
TEST_F(LogindBus, FailedQueryStillAsksPowerOff)
{
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{}")));
    ASSERT_NO_FATAL_FAILURE(MakeFail(QStringLiteral("CanPowerOff"), QString(), QStringLiteral("s"),
                                     QStringLiteral("query denied")));

    const PowerOffResult result = PowerManager(Connection()).PowerOff();

    EXPECT_TRUE(result.accepted) << result.error;
    EXPECT_EQ(PowerOffCalls().size(), 1u);
}

TEST_F(LogindBus, NoLogindOnTheBus)
{
    const PowerOffResult result = PowerManager(Connection()).PowerOff();

    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.error.find("org.freedesktop.login1"), std::string::npos) << result.error;
}

TEST(PowerManager, NoBusAtAll)
{
    const QString name = QStringLiteral("pellumar-no-bus");
    const QDBusConnection connection =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/pellumar-bus"), name);
    ASSERT_FALSE(connection.isConnected());

    const PowerOffResult result = PowerManager(connection).PowerOff();
    QDBusConnection::disconnectFromBus(name);

    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace pellumar
