#include "Converter.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "AudioTracks.h"
#include "CoverArt.h"
#include "CoverOutput.h"
#include "EncoderSetup.h"
#include "ErrorText.h"
#include "FitSize.h"
#include "JobOptions.h"
#include "LoudnessMeter.h"
#include "MediaFile.h"
#include "MuxerChoice.h"
#include "OutputFile.h"
#include "OutputTarget.h"
#include "PictureSize.h"
#include "Reporter.h"
#include "ShrinkWatch.h"
#include "SourceChapters.h"
#include "SourceTags.h"
#include "StreamFacts.h"
#include "StreamPipeline.h"
#include "SubtitleBurn.h"
#include "SubtitleStream.h"
#include "TrackLabels.h"

namespace kestrum {

namespace {

// One opened input with the pipelines fed from its streams.
struct Input {
    std::string path;
    ShrinkWatch watch;  // begun before the demuxer opens the file
    IoGuard guard;
    InputContext context;
    std::int64_t offsetMs = 0;
    bool ended = false;
    std::int64_t readMs = 0;   // where reading has got to, on the output's time line
    std::deque<Packet> early;  // read while the pictures were measured; fed before reading on
    std::vector<std::pair<int, StreamPipeline*>> routes;  // (stream index, pipeline)
    std::vector<SubtitleRoute> subtitles;                 // the subtitle streams kept
};

// How long before the range's start reading begins when subtitles are kept.
constexpr std::int64_t kSubtitleLeadMs = 10000;

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {};
    struct stat y {};
    if (stat(a.c_str(), &x) != 0 || stat(b.c_str(), &y) != 0)
        return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool IsAudio(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

// The source of each kind: the mapped streams when maps are given; otherwise the best video of
// the first input and the audio of the second input when there is one, else of the first.
bool ChooseSources(const JobOptions& job, std::vector<Input>& inputs, int& videoInput,
                   int& videoStream, int& audioInput, int& audioStream, std::string& error)
{
    videoInput = videoStream = audioInput = audioStream = -1;
    if (!job.maps.empty()) {
        for (const auto& [input, stream] : job.maps) {
            if (input >= static_cast<int>(inputs.size()) ||
                stream >=
                    static_cast<int>(inputs[static_cast<std::size_t>(input)].context->nb_streams)) {
                error = "The stream " + std::to_string(input) + ":" + std::to_string(stream) +
                        " does not exist.";
                return false;
            }
            const AVStream* s = inputs[static_cast<std::size_t>(input)].context->streams[stream];
            if (IsRealVideo(s) && videoInput < 0) {
                videoInput = input;
                videoStream = stream;
            } else if (IsAudio(s) && audioInput < 0) {
                audioInput = input;
                audioStream = stream;
            }
        }
        return true;
    }
    AVFormatContext* first = inputs[0].context.get();
    for (unsigned i = 0; i < first->nb_streams && videoInput < 0; ++i) {
        if (IsRealVideo(first->streams[i])) {
            videoInput = 0;
            videoStream = av_find_best_stream(first, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (videoStream < 0 || !IsRealVideo(first->streams[videoStream]))
                videoStream = static_cast<int>(i);
        }
    }
    const int from = inputs.size() > 1 ? 1 : 0;
    AVFormatContext* audio = inputs[static_cast<std::size_t>(from)].context.get();
    const int best = av_find_best_stream(audio, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (best >= 0) {
        audioInput = from;
        audioStream = best;
    }
    return true;
}

// How far an output's integrated loudness may lie from what its gain aimed at before it is
// converted once more with the gain corrected (lossy encoders move it).
constexpr double kLoudnessTolerance = 0.3;

// What a track's gain aims at: the source's loudness moved by the gain, within what loudnorm's
// dynamic mode can aim at when that mode applies it.
double AimedLoudness(const TrackGain& gain, double ceiling)
{
    const double aimed = gain.source.integrated + gain.gainDb;
    return gain.source.truePeak + gain.gainDb <= ceiling ? aimed : std::clamp(aimed, -70.0, -5.0);
}

class Conversion {
public:
    Conversion(const JobOptions& job, Reporter& reporter) : m_job(job), m_reporter(reporter) {}

    bool Run(std::string& error);
    // "-measureloudness": measures the audio the conversion would take and reports it.
    bool Measure(std::string& error);
    // The output is checked for its loudness before it takes the target's place; when it is off
    // a corrected job is set here and Run returns true without committing anything.
    void CheckLoudness(bool check) { m_checkLoudness = check; }
    const std::optional<JobOptions>& Correction() const { return m_correction; }

    // What the output's streams become (their encoders, the muxer, the range), without
    // opening an encoder or writing anything: for a run that must know them beforehand.
    bool Choose(std::string& error);

    // The steps of Run, for a run that converts the range more than once: Open makes the
    // output and its streams; Encode converts the range into it (opening first when not yet
    // open) and ends it; Deliver cuts a finished output still past `limit` bytes (0: none) and
    // puts it in the target's place.
    bool Open(std::string& error);
    bool Encode(std::string& error);
    bool Deliver(std::int64_t limit, std::string& error);

    // After Open: the range's length, the output's muxer and its streams' encoders.
    std::int64_t RangeMs() const { return TotalMs(); }
    std::string MuxerName() const { return m_output->MuxerName(); }
    const StreamPipeline* Pipeline(StreamPipeline::Kind kind) const;
    // After Encode: the finished output's bytes.
    std::int64_t FinishedSize() const { return m_output->FinishedSize(); }

private:
    bool Check(std::string& error);
    bool OpenInputs(std::string& error);
    bool CheckOutputPath(std::string& error);
    bool Prepare(std::string& error);
    bool Pump(std::string& error);
    // Ends every stream as the end of its input does: drains its decoder, filters and encoder.
    bool FinishAll(std::string& error);
    std::int64_t TotalMs() const;
    std::int64_t PositionMs() const;
    bool AllDone() const;

    const JobOptions& m_job;
    Reporter& m_reporter;
    std::vector<Input> m_inputs;
    std::unique_ptr<OutputFile> m_output;
    TargetState m_approved;  // the file at the output's path that the run may replace
    std::vector<std::unique_ptr<StreamPipeline>> m_pipelines;
    CoverOutput m_cover;
    bool m_limitReached = false;
    bool m_checkLoudness = false;
    std::optional<JobOptions> m_correction;
    bool m_opened = false;
    bool m_chooseOnly = false;
};

bool Conversion::Measure(std::string& error)
{
    if (!OpenInputs(error))
        return false;
    int videoInput = -1;
    int videoStream = -1;
    int audioInput = -1;
    int audioStream = -1;
    if (!ChooseSources(m_job, m_inputs, videoInput, videoStream, audioInput, audioStream, error))
        return false;
    if (audioInput < 0 || m_job.noAudio) {
        error = "\"" + m_job.inputs.front().path + "\" has no sound to measure.";
        return false;
    }
    Input& input = m_inputs[static_cast<std::size_t>(audioInput)];
    // The tracks the conversion would make: with "-allaudio", as the line's format (or a
    // container that holds several tracks) takes them.
    std::vector<std::string> notes;
    std::vector<int> tracks{audioStream};
    if (m_inputs.size() == 1)
        tracks = AudioTracksToConvert(m_job, input.context.get(), audioStream,
                                      m_job.format.empty() ? "matroska" : m_job.format, notes);
    std::vector<std::unique_ptr<LoudnessMeter>> meters;
    for (int track : tracks) {
        const AVStream* source = input.context->streams[track];
        std::int64_t shift = 0;
        if (input.context->start_time != AV_NOPTS_VALUE)
            shift -= av_rescale_q(input.context->start_time, AV_TIME_BASE_Q, source->time_base);
        shift += av_rescale_q(input.offsetMs, AVRational{1, 1000}, source->time_base);
        auto meter = LoudnessMeter::Create(source, m_job, shift, error);
        if (!meter)
            return false;
        meters.push_back(std::move(meter));
    }
    // Only the sound is decoded; the demuxer drops every other stream's packets.
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        if (std::find(tracks.begin(), tracks.end(), static_cast<int>(i)) == tracks.end())
            input.context->streams[i]->discard = AVDISCARD_ALL;
    }
    std::int64_t total = input.context->duration > 0
                             ? input.context->duration / 1000 + input.offsetMs - m_job.startMs
                             : 0;
    total = std::max<std::int64_t>(0, total);
    if (m_job.durationMs > 0)
        total = total > 0 ? std::min(total, m_job.durationMs) : m_job.durationMs;
    m_reporter.Total(total);
    const std::int64_t from = m_job.startMs - input.offsetMs;
    if (from > 0) {
        std::int64_t target = av_rescale(from, AV_TIME_BASE, 1000);
        if (input.context->start_time != AV_NOPTS_VALUE)
            target += input.context->start_time;
        input.early.clear();
        avformat_seek_file(input.context.get(), -1, INT64_MIN, target, target, 0);
    }
    const auto position = [&meters] {
        std::int64_t at = 0;
        for (const auto& meter : meters)
            at = std::max(at, meter->PositionMs());
        return at;
    };
    Packet packet = MakePacket();
    while (!std::all_of(meters.begin(), meters.end(), [](const auto& m) { return m->Done(); })) {
        if (m_reporter.Cancelled()) {
            error = "Stopped.";
            return false;
        }
        if (!input.early.empty()) {
            av_packet_move_ref(packet.get(), input.early.front().get());
            input.early.pop_front();
        } else if (av_read_frame(input.context.get(), packet.get()) < 0) {
            break;
        }
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (tracks[i] == packet->stream_index && !meters[i]->Feed(packet.get(), error))
                return false;
        }
        av_packet_unref(packet.get());
        m_reporter.Position(position());
    }
    for (std::size_t i = 0; i < meters.size(); ++i) {
        LoudnessFigures figures;
        if (!meters[i]->Finish(error))
            return false;
        if (!meters[i]->Figures(figures)) {
            error = "Nothing of the sound of \"" + input.path +
                    "\" lies in the chosen range; its loudness cannot be measured.";
            return false;
        }
        m_reporter.Status(FormatLoudnessReport(static_cast<int>(i) + 1, figures));
    }
    m_reporter.Position(position(), true);
    return true;
}

bool Conversion::Check(std::string& error)
{
    std::vector<LoudnessFigures> measured;
    if (!MeasureFileLoudness(m_output->WrittenUrl(), m_job.threads, measured, error)) {
        error = "\"" + m_job.output + "\" cannot be read back to check its loudness: " + error;
        return false;
    }
    JobOptions corrected = m_job;
    bool off = false;
    for (std::size_t i = 0; i < m_job.trackGains.size() && i < measured.size(); ++i) {
        TrackGain& gain = corrected.trackGains[i];
        const double aimed = AimedLoudness(gain, m_job.peakCeiling);
        const double miss = aimed - measured[i].integrated;
        const double over = measured[i].truePeak - m_job.peakCeiling;
        if (std::abs(miss) <= kLoudnessTolerance && over <= 0)
            continue;
        off = true;
        gain.gainDb += miss;
        // A peak the encoder pushed past the ceiling is held lower the second time, by as much
        // as it went over and a little more.
        if (over > 0)
            corrected.peakCeiling =
                std::max(-9.0, std::min(corrected.peakCeiling, m_job.peakCeiling - over - 0.2));
    }
    if (off) {
        m_reporter.Status("The output's loudness is corrected.");
        m_correction = std::move(corrected);
    }
    return true;
}

const StreamPipeline* Conversion::Pipeline(StreamPipeline::Kind kind) const
{
    for (const auto& pipeline : m_pipelines) {
        if (pipeline->GetKind() == kind)
            return pipeline.get();
    }
    return nullptr;
}

bool Conversion::CheckOutputPath(std::string& error)
{
    for (const InputSpec& input : m_job.inputs) {
        if (input.path == m_job.output || SameFile(input.path, m_job.output)) {
            error = "The output \"" + m_job.output +
                    "\" is the input file itself; it is not "
                    "written.";
            return false;
        }
    }
    // What is there now is what "-y" allows to replace; a file that comes later is kept.
    return InspectTarget(m_job.output, m_job.overwrite, m_approved, error);
}

bool Conversion::OpenInputs(std::string& error)
{
    m_inputs.resize(m_job.inputs.size());
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        Input& input = m_inputs[i];
        input.path = m_job.inputs[i].path;
        input.watch.Begin(input.path);
        input.offsetMs = m_job.inputs[i].offsetMs;
        input.guard.cancel = [this] { return m_reporter.Cancelled(); };
        // Opening a file may take a while on a slow disk, but never forever.
        input.guard.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        OpenedFile opened;
        input.context = OpenMediaFile(m_job.inputs[i].path, input.guard, error, &opened);
        if (!input.context)
            return false;
        // The pictures' sizes, not the header's claim, size the output: known from the probe of
        // the unchanged file, else measured on the packets the conversion then goes on with.
        MeasurePictureSizes(input.path, input.context.get(), opened, &input.early);
        input.guard.deadline = std::chrono::steady_clock::time_point::max();
    }
    return true;
}

bool Conversion::Prepare(std::string& error)
{
    int videoInput = -1;
    int videoStream = -1;
    int audioInput = -1;
    int audioStream = -1;
    if (!ChooseSources(m_job, m_inputs, videoInput, videoStream, audioInput, audioStream, error))
        return false;

    MuxerRequest request;
    request.format = m_job.format;
    request.videoCodec = m_job.videoCodec;
    request.audioCodec = m_job.audioCodec;
    request.video = !m_job.noVideo && videoInput >= 0;
    request.audio = !m_job.noAudio && audioInput >= 0;
    const MuxerChoice muxer = ChooseMuxer(request);
    for (const std::string& note : muxer.notes)
        m_reporter.Status(note);
    m_output = OutputFile::Create(m_job.output, muxer.muxer, error);
    if (!m_output)
        return false;
    const AVOutputFormat* format = m_output->Context()->oformat;
    const bool image = m_output->MuxerName() == "image2";
    const bool wantVideo =
        !m_job.noVideo && videoInput >= 0 && format->video_codec != AV_CODEC_ID_NONE;
    const bool wantAudio =
        !m_job.noAudio && audioInput >= 0 && !image && format->audio_codec != AV_CODEC_ID_NONE;

    std::vector<std::string> notes;
    const auto add = [&](StreamPipeline::Kind kind, int inputIndex, int streamIndex,
                         int disposition, const TrackGain* gain = nullptr) {
        Input& input = m_inputs[static_cast<std::size_t>(inputIndex)];
        const AVStream* source = input.context->streams[streamIndex];
        StreamPipeline::Config config;
        config.kind = kind;
        config.source = source;
        config.job = &m_job;
        config.output = m_output.get();
        config.maxFrames = image ? 1 : 0;
        config.soleStream = input.context->nb_streams == 1 && input.offsetMs == 0;
        config.disposition = disposition;
        config.gain = gain;
        config.cancelled = [this] { return m_reporter.Cancelled(); };
        config.chooseOnly = m_chooseOnly;
        // Timestamps start at 0 on the output's time line; an offset input starts later.
        std::int64_t shift = 0;
        if (input.context->start_time != AV_NOPTS_VALUE)
            shift -= av_rescale_q(input.context->start_time, AV_TIME_BASE_Q, source->time_base);
        shift += av_rescale_q(input.offsetMs, AVRational{1, 1000}, source->time_base);
        config.timestampShift = shift;
        // "-burnsubtitles": a subtitle stream of the picture's input drawn onto the picture.
        if (kind == StreamPipeline::Kind::Video && m_job.burnSubtitles > 0) {
            config.burnInput = input.context.get();
            config.burnStream =
                FindBurnStream(input.path, config.burnInput, m_job.burnSubtitles, error);
            if (config.burnStream < 0)
                return false;
        }
        auto pipeline = StreamPipeline::Create(config, notes, error);
        if (!pipeline)
            return false;
        input.routes.emplace_back(streamIndex, pipeline.get());
        if (config.burnStream >= 0)
            input.routes.emplace_back(config.burnStream, pipeline.get());
        m_pipelines.push_back(std::move(pipeline));
        return true;
    };
    // The audio tracks: the chosen stream, or with "-allaudio" every audio stream of the input.
    // A replacement audio is the item's sound as a whole: its chosen stream alone, and
    // "-allaudio" adds nothing then.
    std::vector<int> audioTracks;
    if (wantAudio && m_inputs.size() == 1)
        audioTracks = AudioTracksToConvert(m_job, m_inputs.front().context.get(), audioStream,
                                           m_output->MuxerName(), notes);
    else if (wantAudio)
        audioTracks.push_back(audioStream);
    bool added = !wantVideo ||
                 add(StreamPipeline::Kind::Video, videoInput, videoStream, AV_DISPOSITION_DEFAULT);
    for (std::size_t i = 0; added && i < audioTracks.size(); ++i)
        added =
            add(StreamPipeline::Kind::Audio, audioInput, audioTracks[i], AudioTrackDisposition(i),
                i < m_job.trackGains.size() ? &m_job.trackGains[i] : nullptr);
    for (const std::string& note : notes)
        m_reporter.Status(note);
    if (!added)
        return false;
    if (m_pipelines.empty()) {
        error = "\"" + m_job.inputs.front().path + "\" has no stream that \"" + m_job.output +
                "\" can hold.";
        return false;
    }
    if (m_chooseOnly)
        return true;
    // The first input's subtitles beside its picture (a picture output has no room for them).
    if (wantVideo && !image) {
        std::vector<std::string> subtitleNotes;
        Input& first = m_inputs.front();
        const bool kept = AddSubtitleStreams(m_job, first.context.get(), first.offsetMs, *m_output,
                                             first.subtitles, subtitleNotes, error);
        for (const std::string& note : subtitleNotes)
            m_reporter.Status(note);
        if (!kept)
            return false;
    }
    // The first input's tags and chapters, never those of a replacement audio.
    SetGlobalTags(m_job, m_inputs.front().context.get(), m_output->Context());
    if (!CopyChapters(m_job, m_inputs.front().context.get(), m_output->Context(), error))
        return false;
    // The first input's cover, as the container keeps covers (a picture output has no room).
    CoverPicture cover;
    if (!image && FindCover(m_inputs.front().context.get(), cover)) {
        std::vector<std::string> coverNotes;
        m_cover.Add(std::move(cover), *m_output, coverNotes);
        for (const std::string& note : coverNotes)
            m_reporter.Status(note);
    }

    FitTrackLabels(m_output->Context());
    AVDictionary* muxerOptions = nullptr;
    if (image)
        av_dict_set(&muxerOptions, "update", "1", 0);  // one picture under exactly this name
    // MP4 and M4A files get their index at the front, so that they play while downloading.
    if (m_output->MuxerName() == "mp4" || m_output->MuxerName() == "ipod")
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const bool begun = m_output->Begin(&muxerOptions, error);
    av_dict_free(&muxerOptions);
    if (!begun || !m_cover.Write(*m_output, error))
        return false;

    // Seek near the start of the range; the trim filters then cut exactly.
    if (m_job.startMs > 0) {
        for (Input& input : m_inputs) {
            // Subtitle events that began a while before the range and last into it are
            // read too: the seek lands that much earlier.
            const std::int64_t lead = input.subtitles.empty() ? 0 : kSubtitleLeadMs;
            const std::int64_t from = m_job.startMs - input.offsetMs - lead;
            if (from <= 0)
                continue;
            std::int64_t target = av_rescale(from, AV_TIME_BASE, 1000);
            if (input.context->start_time != AV_NOPTS_VALUE)
                target += input.context->start_time;
            input.early.clear();
            avformat_seek_file(input.context.get(), -1, INT64_MIN, target, target, 0);
        }
    }
    return true;
}

std::int64_t Conversion::TotalMs() const
{
    std::int64_t length = 0;
    for (const Input& input : m_inputs) {
        if (!input.routes.empty() && input.context->duration > 0)
            length = std::max(length, input.context->duration / 1000 + input.offsetMs);
    }
    length = std::max<std::int64_t>(0, length - m_job.startMs);
    if (m_job.durationMs > 0)
        length = length > 0 ? std::min(length, m_job.durationMs) : m_job.durationMs;
    return length;
}

std::int64_t Conversion::PositionMs() const
{
    std::int64_t position = 0;
    for (const auto& pipeline : m_pipelines)
        position = std::max(position, pipeline->PositionMs());
    return position;
}

bool Conversion::AllDone() const
{
    return std::all_of(m_pipelines.begin(), m_pipelines.end(),
                       [](const auto& pipeline) { return pipeline->Done(); });
}

bool Conversion::FinishAll(std::string& error)
{
    for (auto& pipeline : m_pipelines) {
        if (!pipeline->Finish(error))
            return false;
    }
    return true;
}

bool Conversion::Pump(std::string& error)
{
    Packet packet = MakePacket();
    while (!AllDone()) {
        if (m_reporter.Cancelled()) {
            error = "Stopped.";
            return false;
        }
        // Read from the input that lags behind, so that the streams stay interleaved.
        Input* next = nullptr;
        for (Input& input : m_inputs) {
            if (input.ended || input.routes.empty())
                continue;
            if (next == nullptr || input.readMs < next->readMs)
                next = &input;
        }
        if (next == nullptr)
            break;
        int result = 0;
        if (!next->early.empty()) {
            av_packet_move_ref(packet.get(), next->early.front().get());
            next->early.pop_front();
        } else {
            result = av_read_frame(next->context.get(), packet.get());
        }
        if (result < 0) {
            if (m_reporter.Cancelled()) {
                error = "Stopped.";
                return false;
            }
            // The early end of a file cut short is not the end of its media: what was
            // converted would be taken for all of it.
            std::int64_t before = 0;
            std::int64_t now = 0;
            if (next->watch.Shrank(before, now)) {
                error = "The input \"" + next->path + "\" was cut short while converting (from " +
                        std::to_string(before) + " to " + std::to_string(now) + " bytes); \"" +
                        m_job.output + "\" is not written.";
                return false;
            }
            next->ended = true;
            for (auto& [stream, pipeline] : next->routes) {
                if (!pipeline->Finish(error))
                    return false;
            }
            continue;
        }
        for (auto& [stream, pipeline] : next->routes) {
            if (stream != packet->stream_index)
                continue;
            const AVStream* source = next->context->streams[stream];
            if (packet->dts != AV_NOPTS_VALUE) {
                next->readMs = av_rescale_q(packet->dts, source->time_base, AVRational{1, 1000}) +
                               next->offsetMs;
            }
            if (!pipeline->Feed(packet.get(), error))
                return false;
        }
        for (SubtitleRoute& route : next->subtitles) {
            if (route.streamIndex == packet->stream_index &&
                !route.stream->Feed(packet.get(), error))
                return false;
        }
        av_packet_unref(packet.get());
        m_reporter.Position(PositionMs());
        // Feeding stops before the limit, by what the muxer still holds and must write at the
        // end. The encoders then give out what they hold (a look-ahead encoder's pictures, a
        // FLAC encoder's closing header), so that every stream ends whole; what that adds past
        // the limit is cut off by FitWithin.
        if (m_job.sizeLimit > 0 && m_output->ExpectedSize() >= m_job.sizeLimit) {
            m_limitReached = true;
            m_reporter.Status("The output reached its size limit.");
            return FinishAll(error);
        }
    }
    return true;
}

bool Conversion::Choose(std::string& error)
{
    m_chooseOnly = true;
    return CheckOutputPath(error) && OpenInputs(error) && Prepare(error);
}

bool Conversion::Open(std::string& error)
{
    m_opened = true;
    return CheckOutputPath(error) && OpenInputs(error) && Prepare(error);
}

bool Conversion::Encode(std::string& error)
{
    if (!m_opened && !Open(error))
        return false;
    m_reporter.Total(TotalMs());
    if (!Pump(error))
        return false;
    std::int64_t frames = 0;
    for (const auto& pipeline : m_pipelines)
        frames += pipeline->FramesEncoded();
    if (frames == 0) {
        // Without a range, nothing decoded means a broken input, not a range past its end.
        if (m_job.startMs > 0 || m_job.durationMs > 0)
            error = "Nothing of the input lies in the chosen range; \"" + m_job.output +
                    "\" is not written.";
        else
            error = "Nothing could be decoded from \"" + m_job.inputs.front().path + "\"; \"" +
                    m_job.output + "\" is not written.";
        return false;
    }
    return m_output->End(error);
}

bool Conversion::Deliver(std::int64_t limit, std::string& error)
{
    // The limit is a promise: a finished file still past it is cut to its last packet that fits.
    bool cut = false;
    if (limit > 0 && !m_output->FitWithin(limit, m_limitReached, cut, error))
        return false;
    if (m_checkLoudness && !m_job.trackGains.empty()) {
        if (!Check(error))
            return false;
        if (m_correction)
            return true;
    }
    if (!m_output->Commit(m_approved, error))
        return false;
    // The caller then takes the output's length as the limit made it, not for a short one.
    if (m_limitReached || cut)
        m_reporter.SizeLimitReached(limit);
    m_reporter.Position(PositionMs(), true);
    return true;
}

bool Conversion::Run(std::string& error)
{
    return Encode(error) && Deliver(m_job.sizeLimit, error);
}

// Fitting the whole range into a size: what the sound takes is measured first (converted on
// its own into a scratch file), so that the video gets the rest as an average bit rate over
// the range; encoders with two passes run their first pass into a scratch file; the finished
// output is checked and converted once more at a rate corrected by what it missed, and the
// largest attempt that fits is delivered. Only when none fits is the last one cut, and the run
// says so.
class SizeFitting {
public:
    SizeFitting(const JobOptions& job, Reporter& reporter) : m_job(job), m_reporter(reporter) {}

    bool Run(std::string& error);

private:
    // The least share of the size an attempt must reach to be kept without another one.
    static constexpr double kEnough = 0.95;
    // Attempts at the output itself, the corrections among them.
    static constexpr int kAttempts = 4;
    // The share of the size a correction aims at: the middle of what is enough.
    static constexpr double kAim = 0.975;
    // The video gets no less than this average; below it a picture is no longer worth it.
    static constexpr double kLeastVideoRate = 16000;

    // `job` with the fitting taken out: the whole range, no limit, a bit rate in place of a
    // constant quality.
    JobOptions Plain() const;
    // `job` converted into the scratch file `name`, whose bytes go to `bytes`.
    bool Scratch(JobOptions job, const char* name, std::int64_t& bytes, std::string& error);
    std::string TooSmall(std::int64_t least) const;
    bool FitVideo(const std::string& encoder, double fps, std::string& error);
    bool FitAudio(const std::string& encoder, std::string& error);
    // Converts into the output at the rate `rate` of video (or of sound when `audio`), keeps
    // the attempt when it is the largest that fits, and tells its bytes.
    bool Attempt(const JobOptions& job, std::int64_t& bytes, std::string& error);
    bool DeliverBest(std::string& error);
    // A status of the fitting itself, said while the attempts' own are not.
    void Say(const std::string& text);

    const JobOptions& m_job;
    Reporter& m_reporter;
    std::int64_t m_size = 0;
    std::int64_t m_rangeMs = 0;
    std::string m_muxer;
    PrivateFolder m_folder;
    std::unique_ptr<Conversion> m_best;
    std::int64_t m_bestBytes = 0;
    std::unique_ptr<Conversion> m_last;  // the latest attempt, when it did not fit
    bool m_hasAudio = false;
    bool m_attempted = false;  // an attempt at the output has said the conversion's notes
    int m_sampleRate = 0;
    int m_channels = 2;
    std::vector<std::unique_ptr<JobOptions>> m_jobs;  // every attempt's job, for its lifetime
};

JobOptions SizeFitting::Plain() const
{
    JobOptions job = m_job;
    job.fitSize = 0;
    job.sizeLimit = 0;
    job.quality = 0;
    job.pass = 0;
    job.statsPath.clear();
    if (!m_muxer.empty())
        job.format = m_muxer;
    return job;
}

bool SizeFitting::Scratch(JobOptions job, const char* name, std::int64_t& bytes, std::string& error)
{
    job.output = m_folder.File(name);
    job.overwrite = true;
    auto& kept = m_jobs.emplace_back(std::make_unique<JobOptions>(std::move(job)));
    Conversion conversion(*kept, m_reporter);
    if (!conversion.Encode(error))
        return false;
    bytes = conversion.FinishedSize();
    return true;
}

std::string SizeFitting::TooSmall(std::int64_t least) const
{
    return "\"" + m_job.inputs.front().path + "\" cannot fit into " + KilobyteText(m_size) +
           ": the least it can take is about " + KilobyteText(least) + ".";
}

bool SizeFitting::Attempt(const JobOptions& job, std::int64_t& bytes, std::string& error)
{
    auto& kept = m_jobs.emplace_back(std::make_unique<JobOptions>(job));
    auto conversion = std::make_unique<Conversion>(*kept, m_reporter);
    m_reporter.SetQuiet(m_attempted);
    m_attempted = true;
    const bool encoded = conversion->Encode(error);
    m_reporter.SetQuiet(true);
    if (!encoded)
        return false;
    bytes = conversion->FinishedSize();
    if (bytes <= m_size) {
        if (bytes > m_bestBytes) {
            m_best = std::move(conversion);
            m_bestBytes = bytes;
        }
        m_last.reset();
    } else {
        m_last = std::move(conversion);
    }
    return true;
}

void SizeFitting::Say(const std::string& text)
{
    m_reporter.SetQuiet(false);
    m_reporter.Status(text);
    m_reporter.SetQuiet(true);
}

bool SizeFitting::DeliverBest(std::string& error)
{
    if (m_best)
        return m_best->Deliver(m_size, error);
    // No attempt fits: the last one is cut at its last packet that does.
    Say("The whole range did not fit into " + KilobyteText(m_size) +
        " even at the corrected bit rate; the output is cut to fit.");
    // Deliver says that the size limit ended the output.
    return m_last->Deliver(m_size, error);
}

bool SizeFitting::FitVideo(const std::string& encoder, double fps, std::string& error)
{
    // What the sound takes with the container around it, measured on its own.
    std::int64_t sound = 0;
    if (!m_job.noAudio && m_hasAudio) {
        JobOptions job = Plain();
        job.noVideo = true;
        Say("Measuring the sound.");
        if (!Scratch(job, "sound", sound, error))
            return false;
    }
    const double seconds = static_cast<double>(m_rangeMs) / 1000.0;
    const double frames = seconds * fps;
    const double overhead =
        static_cast<double>(OutputFile::PacketCost(m_muxer) + 8) * frames + 1024;
    const double budget =
        static_cast<double>(m_size) * 0.98 - static_cast<double>(sound) - overhead;
    double rate = budget * 8.0 / seconds;
    if (rate < kLeastVideoRate) {
        const double least =
            (static_cast<double>(sound) + overhead + kLeastVideoRate * seconds / 8.0) / 0.98;
        error = TooSmall(static_cast<std::int64_t>(least));
        return false;
    }
    const TwoPass twoPass = TwoPassOf(encoder);
    JobOptions job = Plain();
    if (twoPass != TwoPass::None) {
        JobOptions first = Plain();
        first.noAudio = true;
        first.pass = 1;
        first.statsPath = m_folder.File("stats");
        first.videoBitRate = static_cast<std::int64_t>(rate);
        Say("First pass of two over the video.");
        std::int64_t ignored = 0;
        if (!Scratch(first, "first-pass", ignored, error))
            return false;
        job.pass = 2;
        job.statsPath = first.statsPath;
    }
    std::vector<RatePoint> tried;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        job.videoBitRate = std::max<std::int64_t>(static_cast<std::int64_t>(rate), 1000);
        Say(attempt == 0 ? "Converting at " + std::to_string(job.videoBitRate / 1000) +
                               " kbit/s of video to fit into " + KilobyteText(m_size) + "."
                         : "Converting once more at " + std::to_string(job.videoBitRate / 1000) +
                               " kbit/s of video.");
        std::int64_t bytes = 0;
        if (!Attempt(job, bytes, error))
            return false;
        if (bytes <= m_size && bytes >= kEnough * static_cast<double>(m_size))
            break;
        // The next rate from what the attempts came to, aiming a little below the size.
        tried.push_back({rate, static_cast<double>(bytes)});
        rate = NextRate(tried, static_cast<double>(m_size) * kAim, static_cast<double>(sound));
        if (rate < kLeastVideoRate / 2)
            break;
    }
    return DeliverBest(error);
}

bool SizeFitting::FitAudio(const std::string& encoder, std::string& error)
{
    const AudioRates rates = AudioRatesOf(encoder, m_sampleRate, m_channels);
    const double seconds = static_cast<double>(m_rangeMs) / 1000.0;
    // Tags, a cover and the container's headers around the sound, counted on the first try.
    const double overhead = 2048;
    double wanted = (static_cast<double>(m_size) * 0.985 - overhead) * 8.0 / seconds;
    int rate = HighestRateUpTo(rates, wanted);
    if (rate == 0) {
        error =
            TooSmall(static_cast<std::int64_t>((rates.least * seconds / 8.0 + overhead) / 0.985));
        return false;
    }
    JobOptions job = Plain();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        job.audioBitRate = rate;
        Say("Converting at " + std::to_string(rate / 1000) + " kbit/s to fit into " +
            KilobyteText(m_size) + ".");
        std::int64_t bytes = 0;
        if (!Attempt(job, bytes, error))
            return false;
        if (bytes <= m_size &&
            (bytes >= kEnough * static_cast<double>(m_size) || rate == rates.most))
            break;
        const double aim = static_cast<double>(m_size) * (bytes > m_size ? 0.975 : 0.985);
        wanted = rate * aim / static_cast<double>(bytes);
        int next = HighestRateUpTo(rates, wanted);
        // A listed rate that still went past the size gives way to the one below it.
        if (bytes > m_size && rates.list != nullptr && next >= rate) {
            next = 0;
            for (int i = 0; i < rates.count && rates.list[i] < rate; ++i)
                next = rates.list[i];
        }
        if (next == 0 || next == rate)
            break;
        rate = next;
    }
    return DeliverBest(error);
}

bool SizeFitting::Run(std::string& error)
{
    m_size = m_job.sizeLimit > 0 ? std::min(m_job.sizeLimit, m_job.fitSize) : m_job.fitSize;
    // The output as the line makes it, chosen to learn its range, muxer and encoders. The first
    // attempt at the output says the notes of the conversion; the other passes do not repeat
    // them.
    JobOptions probeJob = m_job;
    probeJob.fitSize = 0;
    probeJob.sizeLimit = 0;
    Conversion probe(probeJob, m_reporter);
    m_reporter.SetQuiet(true);
    const bool chosen = probe.Choose(error);
    m_reporter.SetQuiet(false);
    if (!chosen)
        return false;
    m_rangeMs = probe.RangeMs();
    m_muxer = probe.MuxerName();
    const StreamPipeline* video = probe.Pipeline(StreamPipeline::Kind::Video);
    const StreamPipeline* audio = probe.Pipeline(StreamPipeline::Kind::Audio);
    const auto nameOf = [](const StreamPipeline* pipeline) {
        return pipeline != nullptr && pipeline->EncoderCodec() != nullptr
                   ? std::string(pipeline->EncoderCodec()->name)
                   : std::string();
    };
    const std::string videoEncoder = nameOf(video);
    const std::string audioEncoder = nameOf(audio);
    m_hasAudio = audio != nullptr;
    if (video == nullptr && audio != nullptr && audio->EncoderCodec() == nullptr) {
        // AMR sound alone: its encoder has a single rate per mode.
        error =
            "\"" + m_job.output + "\" has no bit rate to choose; it cannot be fitted into a size.";
        return false;
    }
    if (m_muxer == "image2" || (video != nullptr && HasNoBitRate(videoEncoder)) ||
        (video == nullptr && HasNoBitRate(audioEncoder))) {
        error = "\"" + m_job.output + "\" has no bit rate to choose (" +
                (video != nullptr ? videoEncoder : audioEncoder) +
                "); it cannot be fitted into a size.";
        return false;
    }
    if (m_rangeMs <= 0) {
        error = "The length of \"" + m_job.inputs.front().path +
                "\" is not known; it cannot be fitted into a size.";
        return false;
    }
    double fps = 25;
    if (video != nullptr && video->VideoRate().num > 0 && video->VideoRate().den > 0)
        fps = av_q2d(video->VideoRate());
    m_sampleRate = m_job.sampleRate;
    m_channels = m_job.channels > 0 ? m_job.channels : 2;
    if (!m_folder.Create(error))
        return false;
    m_reporter.SetQuiet(true);
    const bool fitted =
        video != nullptr ? FitVideo(videoEncoder, fps, error) : FitAudio(audioEncoder, error);
    m_reporter.SetQuiet(false);
    return fitted;
}

// A failure is read in a box beside no file name, so it names a file of the run: the messages
// of the pieces below that name none (a decoder that cannot start, filters that refuse a
// stream's values, an encoder that refuses what a broken header made of the stream) are said
// of the input(s).
std::string NamingTheInput(const JobOptions& job, const std::string& error)
{
    // A file is named by its path or by its name alone (beside its folder).
    const auto names = [&error](const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        return !name.empty() && error.find(name) != std::string::npos;
    };
    if (job.inputs.empty() || names(job.output))
        return error;
    for (const InputSpec& input : job.inputs) {
        if (names(input.path))
            return error;
    }
    std::string subject = "Converting \"" + job.inputs.front().path + "\"";
    for (std::size_t i = 1; i < job.inputs.size(); ++i)
        subject += " with \"" + job.inputs[i].path + "\"";
    return subject + " failed: " + error;
}

}  // namespace

int RunConversion(const char* line, KestrumProgressFunction progress)
{
    Reporter reporter(progress);
    reporter.Started();
    JobOptions job;
    std::string error;
    const bool parsed = ParseJobOptions(line, job, error);
    bool ok = parsed;
    if (ok && job.measureLoudness) {
        Conversion measuring(job, reporter);
        ok = measuring.Measure(error);
    } else if (ok && job.fitSize > 0) {
        SizeFitting fitting(job, reporter);
        ok = fitting.Run(error);
    } else if (ok) {
        // A gain is checked on the finished output and corrected once.
        Conversion conversion(job, reporter);
        conversion.CheckLoudness(true);
        ok = conversion.Run(error);
        if (ok && conversion.Correction()) {
            Conversion again(*conversion.Correction(), reporter);
            ok = again.Run(error);
        }
    }
    if (!ok && reporter.WasCancelled())
        error = "Stopped.";  // whatever broke off, the user asked for it
    else if (!ok && parsed)
        error = NamingTheInput(job, error);
    if (!ok && !error.empty())
        reporter.Message(error);
    reporter.Ended();
    return ok ? 0 : -1;
}

}  // namespace kestrum
