#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenzo {

// What one ffprobe run tells of an input's streams, read once before the
// job is translated.
struct ProbedStream {
    std::string type;  // "video", "audio", "subtitle", "data"
    std::string codec; // FFmpeg's codec name; empty when unknown
    std::string transfer;
    std::string baseRate;    // r_frame_rate, "30000/1001"
    std::string averageRate; // avg_frame_rate
    std::string duration;    // "2.000000" or "N/A"
    std::string durationTag; // Matroska's "00:00:02.021000000"
    int channels = 0;
    bool attachedPicture = false;
};

struct ProbedInput {
    std::vector<ProbedStream> streams;
    std::string creationTime;

    // The n-th stream (from 0) of a type, as ffprobe's "v:n" or "a:n"
    // selects it; null when there is none.
    const ProbedStream* Nth(std::string_view type, int n) const;
    int Count(std::string_view type) const;
};

// The entries the probe asks for, for ffprobe's -show_entries.
extern const char kProbeEntries[];

// Reads ffprobe's "-of flat" answer to kProbeEntries.
ProbedInput ParseFlatProbe(std::string_view text);

// A stream's length in seconds from its duration or its Matroska tag; 0
// when it states neither.
double StreamSeconds(const ProbedStream& s);

// The average rate of a picture whose frames come at varying intervals (its
// base rate differs from its average), or 0.
double VariableRate(const ProbedStream& video);

} // namespace quenzo
