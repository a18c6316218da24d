/*
 * Builds the list of input audio streams to convert, starting from the chosen one and adding
 * others after the job, the stream count and the muxer have each allowed it.
 */
#include "AudioTracks.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "JobOptions.h"

namespace kestrum {

bool HoldsSeveralAudioTracks(std::string_view muxer)
{
    return muxer == "matroska" || muxer == "webm" || muxer == "mp4" || muxer == "mov";
}

std::vector<int> AudioTracksToConvert(const JobOptions& job, const AVFormatContext* input,
                                      int chosen, std::string_view muxer,
                                      std::vector<std::string>& notes)
{
    // The chosen index goes in unchecked and first, so the list is never empty and position 0 in
    // AudioTrackDisposition is this stream, wherever it lies in the file.
    std::vector<int> tracks{chosen};
    if (!job.allAudio)
        return tracks;
    int audioStreams = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++audioStreams;
    }
    // Tested before the muxer, so a file with a single audio stream gets no note about dropped
    // tracks.
    if (audioStreams < 2)
        return tracks;
    if (!HoldsSeveralAudioTracks(muxer)) {
        notes.emplace_back(
            "The output's container holds one audio track: only the chosen one "
            "of the input's " +
            std::to_string(audioStreams) + " is converted.");
        return tracks;
    }
    int number = 0;  // the stream's number among the file's audio streams, from 1
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        // Counted before either skip, so notes give the place in the file: with audio at indexes
        // 1, 2 and 4, an undecodable 4 is reported as track 3.
        ++number;
        if (static_cast<int>(i) == chosen)
            continue;
        if (avcodec_find_decoder(parameters->codec_id) == nullptr) {
            notes.emplace_back("The audio track " + std::to_string(number) +
                               " of the input is in a coding the engine cannot decode; it is "
                               "left out.");
            continue;
        }
        tracks.push_back(static_cast<int>(i));
    }
    return tracks;
}

int AudioTrackDisposition(std::size_t position)
{
    return position == 0 ? AV_DISPOSITION_DEFAULT : 0;
}

}  // namespace kestrum
