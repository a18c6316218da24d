#pragma once

#include <QString>

class QSettings;

namespace pellumar {

// The text stored under `key`, or `fallback` when there is none. A hand-written INI value with
// unquoted commas, which QSettings reads as a list, is taken as the text it was written as.
QString ReadSettingsText(const QSettings& settings, const QString& key,
                         const QString& fallback = QString());

// The 32-bit number stored under `key`, or `fallback` when there is none or it is no number.
int ReadSettingsInt(const QSettings& settings, const QString& key, int fallback);

}  // namespace pellumar
