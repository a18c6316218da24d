#include "widgets/sheets/FieldPrompts.h"

namespace pellumar {

std::optional<int> ReadInteger(const QString& text, QString& prompt)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value;
    prompt = QStringLiteral("Please enter an integer.");
    return std::nullopt;
}

std::optional<unsigned> ReadUnsigned(const QString& text, QString& prompt)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const unsigned value = trimmed.toUInt(&ok);
    if (ok && !trimmed.startsWith(QLatin1Char('-')))
        return value;
    prompt = QStringLiteral("Please enter a positive integer.");
    return std::nullopt;
}

bool FitsLength(const QString& text, int limit, QString& prompt)
{
    // Characters as the user sees them: a character outside the basic plane counts once.
    if (text.toUcs4().size() <= limit)
        return true;
    prompt = QStringLiteral("Please enter no more than %1 characters.").arg(limit);
    return false;
}

}  // namespace pellumar
