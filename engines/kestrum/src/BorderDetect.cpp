#include "BorderDetect.h"

#include <chrono>
#include <optional>
#include <set>

#include "BorderMargins.h"
#include "CropDetector.h"
#include "FrameSampler.h"
#include "MediaFile.h"
#include "Reporter.h"
#include "StreamFacts.h"
#include "TextField.h"

namespace kestrum {

namespace {

// The video stream to measure: FFmpeg's best one when it is real video, else the first that is.
int ChooseVideo(AVFormatContext* input)
{
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && IsRealVideo(input->streams[best]))
        return best;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (IsRealVideo(input->streams[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// Where the stream starts and how long it lasts, in its time base; a length of 0 when unknown.
void StreamSpan(const AVFormatContext* input, const AVStream* stream, std::int64_t& start,
                std::int64_t& length)
{
    start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    length = stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? stream->duration : 0;
    if (length == 0 && input->duration != AV_NOPTS_VALUE && input->duration > 0)
        length = av_rescale_q(input->duration, AV_TIME_BASE_Q, stream->time_base);
}

class BorderQuery {
public:
    BorderQuery(const std::string& path, KestrumBorderRecord& record)
        : m_path(path), m_record(record), m_reporter(record.progress)
    {
    }

    bool Run(std::string& error);

private:
    // Why the reading stopped early, when it did: the user, or the clock.
    bool Interrupted(std::string& error) const;
    bool Sample(AVFormatContext* input, int stream, std::string& error);

    const std::string& m_path;
    KestrumBorderRecord& m_record;
    Reporter m_reporter;
    IoGuard m_guard;
    int m_limitMs = KESTRUM_BORDER_TIME_LIMIT_MS;
    std::optional<Margins> m_margins;  // the smallest so far, side by side
};

bool BorderQuery::Interrupted(std::string& error) const
{
    if (m_reporter.WasCancelled()) {
        error = "Looking for black borders in \"" + m_path + "\" was stopped.";
        return true;
    }
    if (std::chrono::steady_clock::now() >= m_guard.deadline) {
        const int ms = m_limitMs;
        const std::string limit = ms % 1000 != 0 ? std::to_string(ms) + " ms"
                                  : ms == 1000   ? std::string("1 second")
                                                 : std::to_string(ms / 1000) + " seconds";
        error = "Looking for black borders in \"" + m_path + "\" took longer than " + limit +
                "; it was given up.";
        return true;
    }
    return false;
}

bool BorderQuery::Run(std::string& error)
{
    m_limitMs = m_record.timeLimitMs > 0 ? m_record.timeLimitMs : KESTRUM_BORDER_TIME_LIMIT_MS;
    m_guard.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limitMs);
    m_guard.cancel = [this] { return m_reporter.Cancelled(); };

    const InputContext input = OpenMediaFile(m_path, m_guard, error);
    if (!input) {
        Interrupted(error);
        return false;
    }
    const int stream = ChooseVideo(input.get());
    if (stream < 0) {
        error = "\"" + m_path + "\" has no video, so it has no black borders to find.";
        return false;
    }
    // Only the chosen stream's packets are wanted: the demuxer drops the others.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != stream)
            input->streams[i]->discard = AVDISCARD_ALL;
    }
    if (!Sample(input.get(), stream, error))
        return false;
    if (m_record.frames == 0) {
        error = "No picture of \"" + m_path + "\" could be decoded to look for black borders in.";
        return false;
    }
    const Margins margins = m_margins.value_or(Margins{});
    m_record.left = margins.left;
    m_record.top = margins.top;
    m_record.right = margins.right;
    m_record.bottom = margins.bottom;
    return true;
}

bool BorderQuery::Sample(AVFormatContext* input, int stream, std::string& error)
{
    const AVStream* video = input->streams[stream];
    std::unique_ptr<FrameSampler> sampler =
        FrameSampler::Create(input, stream, m_guard, m_path, error);
    if (!sampler)
        return false;
    CropDetector detector(RotationOfStream(video), video->time_base);

    std::int64_t start = 0;
    std::int64_t length = 0;
    StreamSpan(input, video, start, length);
    // Without a known length the first pictures in a row stand in for the spread.
    const bool seek = length > 0;
    std::vector<std::int64_t> times = SampleTimes(start, length, KESTRUM_BORDER_SAMPLES);
    if (!seek)
        times.assign(KESTRUM_BORDER_SAMPLES, INT64_MIN);

    Frame frame = MakeFrame();
    std::set<std::int64_t> seen;  // pictures measured, by time: short clips repeat them
    for (const std::int64_t time : times) {
        if (!sampler->FrameAt(time, seek, frame.get())) {
            if (Interrupted(error))
                return false;
            continue;  // nothing there: the stream ended early
        }
        const std::int64_t at = frame->best_effort_timestamp;
        if (at != AV_NOPTS_VALUE && !seen.insert(at).second)
            continue;
        std::optional<Margins> margins;
        if (!detector.Measure(frame.get(), margins, error))
            return false;
        // Every picture must have the size of the first: margins of different sizes do not mix.
        if (m_record.frames == 0) {
            m_record.width = detector.ShownWidth();
            m_record.height = detector.ShownHeight();
        } else if (detector.ShownWidth() != m_record.width ||
                   detector.ShownHeight() != m_record.height) {
            continue;
        }
        ++m_record.frames;
        if (margins)
            m_margins = m_margins ? SmallestMargins(*m_margins, *margins) : *margins;
    }
    return true;
}

}  // namespace

int DetectBorders(const std::string& path, KestrumBorderRecord& record)
{
    record.left = record.top = record.right = record.bottom = 0;
    record.frames = record.width = record.height = 0;
    record.message[0] = '\0';
    std::string error;
    BorderQuery query(path, record);
    if (query.Run(error))
        return 0;
    record.left = record.top = record.right = record.bottom = 0;
    CopyToField(record.message, error);
    return -1;
}

}  // namespace kestrum
