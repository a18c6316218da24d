#include "TrackLabels.h"

#include <string>
#include <utility>

namespace kestrum {

namespace {

// The languages ISO 639-2 spells twice, as (the spelling FFmpeg 5.1's MOV writer drops, the one
// it keeps). Maori is in neither form in the Macintosh table.
constexpr std::pair<std::string_view, std::string_view> kQuickTimeSpellings[] = {
    {"sqi", "alb"}, {"hye", "arm"}, {"eus", "baq"}, {"mya", "bur"}, {"zho", "chi"},
    {"cze", "ces"}, {"nld", "dut"}, {"fre", "fra"}, {"kat", "geo"}, {"deu", "ger"},
    {"ell", "gre"}, {"isl", "ice"}, {"mkd", "mac"}, {"msa", "may"}, {"fas", "per"},
    {"rum", "ron"}, {"slo", "slk"}, {"bod", "tib"}, {"cym", "wel"},
};

// FFmpeg's writers of the MP4 family, which name a track by its handler.
constexpr std::string_view kHandlerNamed[] = {"mp4", "mov", "ipod", "psp", "3gp", "3g2"};

const char* Tag(const AVStream* stream, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry != nullptr ? entry->value : nullptr;
}

}  // namespace

std::string_view QuickTimeLanguage(std::string_view code)
{
    for (const auto& [dropped, kept] : kQuickTimeSpellings) {
        if (code == dropped)
            return kept;
    }
    return code;
}

void FitTrackLabels(AVFormatContext* output)
{
    const std::string_view muxer = output->oformat->name;
    bool handlerNamed = false;
    for (const std::string_view name : kHandlerNamed)
        handlerNamed = handlerNamed || muxer == name;
    for (unsigned i = 0; i < output->nb_streams; ++i) {
        AVStream* stream = output->streams[i];
        const char* language = Tag(stream, "language");
        if (muxer == "mov" && language != nullptr) {
            const std::string fitted(QuickTimeLanguage(language));
            if (fitted != language)
                av_dict_set(&stream->metadata, "language", fitted.c_str(), 0);
        }
        const char* title = Tag(stream, "title");
        if (handlerNamed && title != nullptr && *title != '\0')
            av_dict_set(&stream->metadata, "handler_name", title, 0);
    }
}

}  // namespace kestrum
