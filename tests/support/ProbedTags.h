#pragma once

// The tags and chapters of a file as ffprobe reads them back (-show_format -show_streams
// -show_chapters), for the tests of what outputs keep of their sources.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <string>
#include <vector>

#include "support/Media.h"

namespace pellumar::test {

// What ffprobe finds of tags and chapters; tag keys in lower case.
using Tags = std::map<std::string, std::string>;

struct ProbedChapter {
    double start = 0;
    double end = 0;
    std::string title;
};

struct ProbedTags {
    bool ok = false;
    Tags format;
    Tags video;  // the first video stream's
    Tags audio;  // the first audio stream's
    std::vector<ProbedChapter> chapters;

    // A tag wherever the container keeps it: Ogg files keep the global tags in the stream's.
    std::string Global(const std::string& key) const
    {
        for (const Tags* tags : {&format, &audio}) {
            const auto it = tags->find(key);
            if (it != tags->end())
                return it->second;
        }
        return {};
    }
};

inline Tags ReadTags(const QJsonObject& object)
{
    Tags tags;
    const QJsonObject json = object.value("tags").toObject();
    for (auto it = json.begin(); it != json.end(); ++it)
        tags[it.key().toLower().toStdString()] = it.value().toString().toStdString();
    return tags;
}

inline ProbedTags ProbeTags(const std::string& path)
{
    ProbedTags probed;
    std::string json;
    if (RunProgram(
            "ffprobe",
            {"-v", "error", "-of", "json", "-show_format", "-show_streams", "-show_chapters", path},
            &json) != 0)
        return probed;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    probed.format = ReadTags(root.value("format").toObject());
    bool video = false;
    bool audio = false;
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        if (type == "video" && !video) {
            probed.video = ReadTags(stream);
            video = true;
        } else if (type == "audio" && !audio) {
            probed.audio = ReadTags(stream);
            audio = true;
        }
    }
    for (const QJsonValue& value : root.value("chapters").toArray()) {
        const QJsonObject chapter = value.toObject();
        probed.chapters.push_back({chapter.value("start_time").toString().toDouble(),
                                   chapter.value("end_time").toString().toDouble(),
                                   ReadTags(chapter)["title"]});
    }
    probed.ok = true;
    return probed;
}

inline std::string Get(const Tags& tags, const std::string& key)
{
    const auto it = tags.find(key);
    return it == tags.end() ? std::string() : it->second;
}

}  // namespace pellumar::test
