#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <string>

#include "JobOptions.h"

namespace kestrum::test {

// The job of the line " encoder -i in.mov OPTIONS out", read as the engine reads it.
inline JobOptions Job(const std::string& options)
{
    JobOptions job;
    std::string error;
    EXPECT_TRUE(ParseJobOptions(" encoder -i in.mov " + options + " out", job, error)) << error;
    return job;
}

// FFmpeg's muxer called `name`.
inline const AVOutputFormat& Muxer(const char* name)
{
    const AVOutputFormat* format = av_guess_format(name, nullptr, nullptr);
    EXPECT_NE(format, nullptr) << name;
    return *format;
}

}  // namespace kestrum::test
