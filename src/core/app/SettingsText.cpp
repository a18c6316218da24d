#include "core/app/SettingsText.h"

#include <QSettings>
#include <QStringList>

namespace pellumar {

QString ReadSettingsText(const QSettings& settings, const QString& key, const QString& fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int ReadSettingsInt(const QSettings& settings, const QString& key, int fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

void WriteSettingsValue(QSettings& settings, const QString& key, const QVariant& value)
{
    if (!settings.contains(key) || ReadSettingsText(settings, key) != value.toString())
        settings.setValue(key, value);
}

}  // namespace pellumar
