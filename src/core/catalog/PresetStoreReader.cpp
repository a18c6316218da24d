#include "core/catalog/PresetStoreReader.h"

#include <tinyxml2.h>

#include <cctype>
#include <charconv>
#include <limits>

#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetStoreFile.h"
#include "core/shell/FileIo.h"

namespace pellumar {

namespace {

using tinyxml2::XML_SUCCESS;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A store is a few hundred kilobytes at most; anything far larger is not one.
constexpr std::int64_t kMaxStoreBytes = 64 * 1024 * 1024;

// The integer attribute `name`: optional white space, an optional sign and decimal digits, the
// rest ignored. Read as 64 bits and saturated beyond that, so that no number wraps into a
// harmless-looking one. False when the attribute is missing or does not start with a number.
bool QueryInteger(const XMLElement* element, const char* name, std::int64_t& value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    std::string_view rest(text);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())) != 0)
        rest.remove_prefix(1);
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
        rest.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    if (end == rest.data())
        return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMax)
        magnitude = kMax;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// The integer attribute "Default" of `element`, or 0 when it holds none.
std::int64_t DefaultAttribute(const XMLElement* element)
{
    std::int64_t value = 0;
    QueryInteger(element, "Default", value);
    return value;
}

// The first of `items` (unique_ptrs) whose Name or DisplayName equals the element's "Name"
// attribute, or null when there is no such item or attribute.
template <typename Items, typename NameOf>
auto FindNamed(const Items& items, const XMLElement* element, NameOf nameOf)
    -> decltype(items.front().get())
{
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return nullptr;
    for (const auto& item : items) {
        if (nameOf(*item) == name)
            return item.get();
    }
    return nullptr;
}

std::size_t CountChildren(const XMLElement* element, const char* name)
{
    std::size_t count = 0;
    for (const XMLElement* child = element->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        ++count;
    return count;
}

// Reads the "Audio" element of a preset of a format that carries audio.
bool ReadAudio(const XMLElement* preset, StoredPreset& stored)
{
    const XMLElement* e = preset->FirstChildElement("Audio");
    if (e == nullptr)
        return false;
    const char* key = e->Attribute("Format");
    std::int64_t disable = 0;
    if (key == nullptr || !QueryInteger(e, "Channels", stored.channels) ||
        !QueryInteger(e, "SampleRate", stored.sampleRate) ||
        !QueryInteger(e, "BitRate", stored.audioBitRate) || !QueryInteger(e, "Disable", disable))
        return false;
    stored.settings.audioKey = key;
    if (disable != 0)
        stored.settings.flags |= kAudioDisabled;
    return true;
}

// Reads the "Video" element of a preset of a format that carries video.
bool ReadVideo(const XMLElement* preset, StoredPreset& stored)
{
    const XMLElement* e = preset->FirstChildElement("Video");
    if (e == nullptr)
        return false;
    const char* key = e->Attribute("Format");
    const char* size = e->Attribute("Size");
    const char* rate = e->Attribute("FrameRate");
    if (key == nullptr || size == nullptr || rate == nullptr)
        return false;
    const auto [width, height] = ParsePair(size, "%dx%d");
    const auto [num, den] = ParsePair(rate, "%d/%d");
    if (width == -1 || height == -1 || num == -1 || den == -1)
        return false;
    std::int64_t disable = 0;
    if (!QueryInteger(e, "BitRate", stored.videoBitRate) || !QueryInteger(e, "Disable", disable))
        return false;
    // Written only for codecs that have them; a store without them reads as "Off" and "not
    // set", and a reader that does not know them passes them over.
    std::int64_t tenBit = 0;
    QueryInteger(e, "Quality", stored.quality);
    QueryInteger(e, "Speed", stored.speed);
    QueryInteger(e, "TenBit", tenBit);
    if (tenBit != 0)
        stored.settings.flags |= kTenBit;
    stored.settings.videoKey = key;
    stored.size = {width, height};
    stored.rate = {num, den};
    if (disable != 0)
        stored.settings.flags |= kVideoDisabled;
    return true;
}

StoredPreset ReadStoredPreset(const OutputFormat& format, const XMLElement* element)
{
    StoredPreset stored;
    const char* name = element->Attribute("Name");
    std::int64_t favorite = 0;
    if (name == nullptr || !QueryInteger(element, "Favorite", favorite))
        return stored;
    stored.settings.name = name;
    if (favorite != 0)
        stored.settings.flags |= kFavorite;
    if (format.HasAudio() && !ReadAudio(element, stored))
        return stored;
    if (format.HasVideo() && !ReadVideo(element, stored))
        return stored;

    stored.state = StoredPreset::State::UnknownCodec;
    stored.videoCodec = format.FindVideoCodec(stored.settings.videoKey.view());
    if (format.HasVideo() && stored.videoCodec == nullptr)
        return stored;
    stored.audioCodec = format.FindAudioCodec(stored.settings.audioKey.view(), stored.videoCodec);
    if (format.HasAudio() && stored.audioCodec == nullptr)
        return stored;
    stored.state = StoredPreset::State::Read;
    return stored;
}

void WalkFormat(FormatGroup* group, const XMLElement* element, PresetTreeVisitor& visitor)
{
    OutputFormat* format = group == nullptr
                               ? nullptr
                               : FindNamed(group->Formats(), element,
                                           [](const OutputFormat& f) { return f.DisplayName(); });
    if (format == nullptr) {
        visitor.UnknownFormat(CountChildren(element, "Preset"));
        return;
    }
    for (const XMLElement* preset = element->FirstChildElement("Preset"); preset != nullptr;
         preset = preset->NextSiblingElement("Preset"))
        visitor.PresetRead(*format, ReadStoredPreset(*format, preset));
    visitor.FormatRead(*format, DefaultAttribute(element));
}

}  // namespace

void PresetTreeVisitor::PresetRead(OutputFormat&, const StoredPreset&) {}
void PresetTreeVisitor::FormatRead(OutputFormat&, std::int64_t) {}
void PresetTreeVisitor::GroupRead(FormatGroup&, std::int64_t) {}
void PresetTreeVisitor::UnknownFormat(std::size_t) {}

PresetStoreReader::PresetStoreReader() : m_document(std::make_unique<XMLDocument>()) {}

PresetStoreReader::~PresetStoreReader() = default;

PresetLoadResult PresetStoreReader::Open(const std::string& path, std::string_view factoryName,
                                         std::string* why)
{
    m_factory = nullptr;
    m_document->Clear();
    const auto fail = [why](PresetLoadResult result, std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return result;
    };
    const StoreFileInfo file = InspectStoreFile(path);
    switch (file.state) {
        case StoreFileState::Missing:
            return fail(PresetLoadResult::Missing, "does not exist");
        case StoreFileState::Empty:
            return fail(PresetLoadResult::Missing, "is empty");
        case StoreFileState::NotAFile:
            return fail(PresetLoadResult::NotAFile, file.why);
        case StoreFileState::Regular:
            break;
    }
    if (file.size > kMaxStoreBytes)
        return fail(PresetLoadResult::Unusable, "is not a presets file (it is larger than 64 MiB)");
    std::string bytes;
    if (!ReadRegularFile(file.target, bytes))
        return fail(PresetLoadResult::Unusable, "cannot be read");
    if (bytes.empty())
        return fail(PresetLoadResult::Missing, "is empty");
    if (m_document->Parse(bytes.data(), bytes.size()) != XML_SUCCESS)
        return fail(PresetLoadResult::Unusable, "is not a presets file (not well-formed XML)");
    const XMLElement* root = m_document->FirstChildElement("Presets");
    const XMLElement* found = root != nullptr ? root->FirstChildElement("Factory") : nullptr;
    const char* name = found != nullptr ? found->Attribute("Name") : nullptr;
    if (name == nullptr)
        return fail(PresetLoadResult::Unusable, "is not a presets file");
    if (factoryName != name)
        return fail(
            PresetLoadResult::Unusable,
            "is not a presets file of this program (it belongs to \"" + std::string(name) + "\")");
    m_factory = found;
    return PresetLoadResult::Loaded;
}

std::int64_t PresetStoreReader::FactoryDefault() const
{
    return m_factory != nullptr ? DefaultAttribute(m_factory) : 0;
}

void PresetStoreReader::Walk(const MediaCatalogue& catalogue, PresetTreeVisitor& visitor) const
{
    if (m_factory == nullptr)
        return;
    for (const XMLElement* element = m_factory->FirstChildElement("Group"); element != nullptr;
         element = element->NextSiblingElement("Group")) {
        FormatGroup* group =
            FindNamed(catalogue.Groups(), element, [](const FormatGroup& g) { return g.Name(); });
        for (const XMLElement* format = element->FirstChildElement("Format"); format != nullptr;
             format = format->NextSiblingElement("Format"))
            WalkFormat(group, format, visitor);
        if (group != nullptr)
            visitor.GroupRead(*group, DefaultAttribute(element));
    }
}

}  // namespace pellumar
