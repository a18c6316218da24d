#include "SourceTags.h"

#include <strings.h>

#include <string>

#include "JobOptions.h"

namespace kestrum {

namespace {

// Tags that the conversion makes untrue, compared without case.
constexpr std::string_view kSourceOnlyTags[] = {
    "encoder",   // the muxer or encoder that wrote the source
    "duration",  // Matroska's per-stream length, and some containers' global one
    "bps",       // Matroska writers' statistics of the old stream
    "number_of_frames",
    "number_of_bytes",
    "major_brand",  // the MP4 container's own brands, which the new muxer writes itself
    "minor_version",
    "compatible_brands",
    "itunsmpb",  // the old AAC encoding's delay and padding
    "rotate",    // the pixels are turned already
};

// Global tags of the source file itself, which a new file does not share: when it was made and
// the program that made it (the ffmpeg program drops these too).
constexpr std::string_view kSourceFileTags[] = {
    "creation_time",
    "company_name",
    "product_name",
    "product_version",
};

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Copies every tag of `from` that may stay onto `to`.
void CopyKeptTags(const AVDictionary* from, AVDictionary** to, bool global)
{
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (!(global ? IsSourceOnlyGlobalTag(entry->key) : IsSourceOnlyTag(entry->key)))
            av_dict_set(to, entry->key, entry->value, 0);
    }
}

}  // namespace

bool IsSourceOnlyTag(std::string_view key)
{
    // Matroska's statistics tags: "_STATISTICS_WRITING_APP", "_STATISTICS_TAGS", ...
    if (key.size() >= 12 && SameText(key.substr(0, 12), "_statistics_"))
        return true;
    // A Matroska tag of a language other than "und" reads "NAME-lng".
    const std::size_t dash = key.rfind('-');
    if (dash != std::string_view::npos && key.size() - dash == 4)
        key = key.substr(0, dash);
    for (std::string_view tag : kSourceOnlyTags) {
        if (SameText(key, tag))
            return true;
    }
    return false;
}

bool IsSourceOnlyGlobalTag(std::string_view key)
{
    for (std::string_view tag : kSourceFileTags) {
        if (SameText(key, tag))
            return true;
    }
    return IsSourceOnlyTag(key);
}

void CopyStreamTags(const JobOptions& job, const AVStream* source, AVStream* target)
{
    if (!job.noSourceTags)
        CopyKeptTags(source->metadata, &target->metadata, false);
}

void SetGlobalTags(const JobOptions& job, const AVFormatContext* first, AVFormatContext* output)
{
    if (!job.noSourceTags)
        CopyKeptTags(first->metadata, &output->metadata, true);
    for (const auto& [key, value] : job.metadata) {
        // Every spelling of the key goes ("ARTIST" of a Vorbis comment is "artist"), also a
        // repeated one; an empty value then leaves the tag removed.
        while (av_dict_get(output->metadata, key.c_str(), nullptr, 0) != nullptr)
            av_dict_set(&output->metadata, key.c_str(), nullptr, 0);
        if (!value.empty())
            av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0);
    }
}

}  // namespace kestrum
