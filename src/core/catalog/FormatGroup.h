#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/catalog/OutputFormat.h"

namespace pellumar {

// One category of the catalogue (a tab of the output page) and the formats it holds.
class FormatGroup {
public:
    explicit FormatGroup(std::string_view name) : m_name(name) {}

    std::string_view Name() const { return m_name; }
    std::vector<std::unique_ptr<OutputFormat>>& Formats() { return m_formats; }
    const std::vector<std::unique_ptr<OutputFormat>>& Formats() const { return m_formats; }

    int DefaultFormat() const { return m_defaultFormat; }
    void SetDefaultFormat(int index) { m_defaultFormat = index; }

    // Selection memory of the output settings page; -1 means: use the default.
    int CurrentFormat() const { return m_currentFormat; }
    void SetCurrentFormat(int index) { m_currentFormat = index; }

private:
    std::string_view m_name;
    std::vector<std::unique_ptr<OutputFormat>> m_formats;
    int m_defaultFormat = 0;
    int m_currentFormat = 0;
};

}  // namespace pellumar
