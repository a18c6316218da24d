#include "PrivateHome.h"

#include <stdlib.h>

#include <QSettings>
#include <QString>

namespace pellumar::bench {

void UsePrivateHome(const std::filesystem::path& home)
{
    const QString config = QString::fromStdString((home / "config").string());
    const QString data = QString::fromStdString((home / "data").string());
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "data");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", data.toLocal8Bit().constData(), 1);
}

}  // namespace pellumar::bench
