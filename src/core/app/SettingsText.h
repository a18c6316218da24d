#pragma once

#include <QString>
#include <QVariant>

class QSettings;

namespace pellumar {

// The text stored under `key`, or `fallback` when there is none. A hand-written INI value with
// unquoted commas, which QSettings reads as a list, is taken as the text it was written as.
QString ReadSettingsText(const QSettings& settings, const QString& key,
                         const QString& fallback = QString());

// The 32-bit number stored under `key`, or `fallback` when there is none or it is no number.
int ReadSettingsInt(const QSettings& settings, const QString& key, int fallback);

// Stores `value` under `key` unless the store already holds it (as text). A run that changed
// nothing then leaves the file alone, and a key another process changed meanwhile keeps that
// process's value unless this one changed it too.
void WriteSettingsValue(QSettings& settings, const QString& key, const QVariant& value);

}  // namespace pellumar
