#include "support/TestApp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QSettings>

#include "core/app/AppSettings.h"

namespace pellumar::test {

TestApp::TestApp(std::vector<std::string> arguments)
{
    const QString config = QString::fromStdString(m_home.File("config"));
    const QString data = QString::fromStdString(m_home.File("data"));
    QDir().mkpath(config);
    QDir().mkpath(data);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", data.toLocal8Bit().constData(), 1);

    m_app = std::make_unique<ConverterApp>();
    std::string error;
    StartupOptions options;
    options.arguments = std::move(arguments);
    options.loadPlayer = true;
    options.programFolder = PELLUMAR_PROGRAM_DIR;
    const bool started = m_app->Startup(options, error);
    EXPECT_TRUE(started) << error;
}

TestApp::~TestApp()
{
    m_app.reset();
}

}  // namespace pellumar::test
