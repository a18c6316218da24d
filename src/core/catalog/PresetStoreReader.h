#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/catalog/CodecValues.h"
#include "core/catalog/PresetSettings.h"
#include "core/catalog/PresetStore.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace pellumar {

class FormatGroup;
class MediaCatalogue;
class OutputFormat;
struct AudioCodec;
struct VideoCodec;

// One "Preset" element as the file holds it, read against its format. Nothing is judged but
// what the form requires: whether the store keeps odd numbers (as codec defaults) or an import
// refuses them is the caller's choice.
struct StoredPreset {
    enum class State {
        Read,          // every required part is there and the codec keys name codecs
        Incomplete,    // a required element or attribute is missing, a number is no number,
                       // or a size or frame rate holds -1
        UnknownCodec,  // a codec key names no codec of the format
    };
    State state = State::Incomplete;
    // The name (cut to 63 bytes on a character boundary), the favourite and disabled bits and
    // the codec keys; the numbers are left 0.
    PresetSettings settings;
    const VideoCodec* videoCodec = nullptr;  // for Read: resolved on each side the format carries
    const AudioCodec* audioCodec = nullptr;
    // The numbers as written: read whole, never wrapped (sizes and rates saturate at 32 bits).
    std::int64_t channels = 0;
    std::int64_t sampleRate = 0;
    std::int64_t audioBitRate = 0;
    FrameSize size;
    FrameRate rate;
    std::int64_t videoBitRate = 0;
    // The optional "Quality" and "Speed" of "Video" (0 when not written).
    std::int64_t quality = 0;
    std::int64_t speed = 0;
};

// What a walk over a store's tree reports, in document order. Every function does nothing
// unless overridden.
class PresetTreeVisitor {
public:
    virtual ~PresetTreeVisitor() = default;
    // A "Preset" element of a "Format" element the catalogue has.
    virtual void PresetRead(OutputFormat& format, const StoredPreset& preset);
    // After the presets of a "Format" element the catalogue has, with its "Default" as written
    // (0 when it holds no number).
    virtual void FormatRead(OutputFormat& format, std::int64_t wantedDefault);
    // After the formats of a "Group" element the catalogue has.
    virtual void GroupRead(FormatGroup& group, std::int64_t wantedDefault);
    // A "Format" element the catalogue does not have (an unknown name, or one inside an
    // unknown "Group"), with the number of its "Preset" elements.
    virtual void UnknownFormat(std::size_t presets);
};

// The one reader of the preset store's form, for the store itself and for files of presets
// exchanged between users. Not thread-safe; one reader per file.
class PresetStoreReader {
public:
    PresetStoreReader();
    ~PresetStoreReader();
    PresetStoreReader(const PresetStoreReader&) = delete;
    PresetStoreReader& operator=(const PresetStoreReader&) = delete;

    // Reads the file at `path` (only a regular file, or a link to one, of at most 64 MiB; a
    // FIFO or device is never opened) and checks its root "Presets" and the "Name" of its
    // "Factory" against `factoryName`. For anything but Loaded, `why` (when given) says what
    // is wrong ("does not exist", "is a FIFO", "is not a presets file (not well-formed XML)",
    // ...), to follow the file's name.
    PresetLoadResult Open(const std::string& path, std::string_view factoryName,
                          std::string* why = nullptr);

    // The "Default" of "Factory" as written (0 when it holds no number). Only after Loaded.
    std::int64_t FactoryDefault() const;

    // Walks the opened tree against `catalogue`: categories and formats are found by name
    // (a format only in its own category); elements the form does not know are ignored.
    // Only after Loaded.
    void Walk(const MediaCatalogue& catalogue, PresetTreeVisitor& visitor) const;

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    const tinyxml2::XMLElement* m_factory = nullptr;
};

}  // namespace pellumar
